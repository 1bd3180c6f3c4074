#pragma once
// Entry point of the Vantor library through which the host program reaches
// the layers manager without the library's headers: it sets the edition
// (when no manager exists yet), starts the manager over the host's project,
// hands every layer alias to a callback and lets the manager go again.

#ifdef __cplusplus
extern "C" {
#endif

// project: the host's vt::IProject (borrowed). edition: 0 decide from the
// command line, 1 "Толвар", 2 "Кельв", 3 "СерверКельв". sink gets the
// edition's name first (kind 0), then each alias as stored (kind 1), in
// the order of the upper-cased aliases. Answers 0, or 1 with the error's
// text in error (cut to errorSize, terminated).
typedef void (*VtLayerAliasSink)(int kind, const char* text, void* context);
typedef int (*VtLayersManagerAliasesFn)(void* project, int edition, VtLayerAliasSink sink, void* context,
                                        char* error, int errorSize);

#ifdef __cplusplus
}
#endif
