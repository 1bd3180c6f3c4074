#pragma once
// Entry points of the Vantor library through which the host program lists
// enumerations, the fields of a layer as built for a context, and the
// entities the entity manager "LayersEntityManager" answers for a layer.
// Each runs over the layers manager started over the host's project (see
// VtLayersManagerAliases for project and edition), hands lines to the sink
// and answers 0, or 1 with the error's text in error.

#ifdef __cplusplus
extern "C" {
#endif

// kind 0: a header cell, 1: a cell of a row, 2: the end of a row, 3: a note
// line.
typedef void (*VtInfoSink)(int kind, const char* text, void* context);

// name null or empty: every enumeration (ID, name); otherwise the values of
// that enumeration (value, name) through the factory "System.LayerEnums".
typedef int (*VtLayerEnumsFn)(void* project, int edition, const char* name, VtInfoSink sink, void* context,
                              char* error, int errorSize);

// The fields of the layer: name, type, size, mask, regular expression,
// flags; with context null the description as prototypes are built (the
// user's applied-type context), else substituted for that context.
typedef int (*VtLayerFieldsFn)(void* project, int edition, const char* alias, const char* appliedContext,
                               VtInfoSink sink, void* context, char* error, int errorSize);

// The entities of the layer: all (whereCount 0) or those selected for the
// context "$Layer.<field>" = value; the shown fields of each, then a note
// telling whether a second request was answered from the cache.
typedef int (*VtLayerEntitiesFn)(void* project, int edition, const char* alias, const char* const* fields,
                                 const char* const* values, int whereCount, VtInfoSink sink, void* context,
                                 char* error, int errorSize);

#ifdef __cplusplus
}
#endif
