#pragma once
// Entry point of the Vantor library through which the host program gets a
// layer's dataset itself, to show it on a screen. The layer opens through
// the layers manager like VtLayerOpenRows (its own rows only) and stays
// open while the host's callback runs.

#ifdef __cplusplus
extern "C" {
#endif

// dataset: the layer's vt::TStaticSet (borrowed for the call); shownFields:
// the fields the layer shows, in order, separated by ';'; layerName: the
// layer's name. The callback's answer is the entry's answer.
typedef int (*VtLayerDataCallback)(void* dataset, const char* shownFields, const char* layerName, void* context);

// Answers the callback's answer, or -1 with the error's text in error (cut
// to errorSize, terminated) when the layer cannot be opened.
typedef int (*VtLayerWithDataFn)(void* project, int edition, const char* alias, VtLayerDataCallback callback,
                                 void* context, char* error, int errorSize);

#ifdef __cplusplus
}
#endif
