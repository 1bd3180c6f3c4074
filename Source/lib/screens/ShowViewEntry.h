#pragma once
// Entry point of the Vantor library through which the host program builds
// a view of "System.Views" by name, to show it on a screen.

#ifdef __cplusplus
extern "C" {
#endif

// control: the view's vt::TControl (borrowed for the call; the callback may
// put it into a form of its own, the view is finalized afterwards).
typedef int (*VtViewCallback)(void* control, const char* viewName, void* context);

// Answers the callback's answer; -2 when "System.Views" knows no view of
// the name; -1 with the error's text in error when the view cannot be built.
typedef int (*VtShowViewFn)(void* project, int edition, const char* name, VtViewCallback callback, void* context,
                            char* error, int errorSize);

// A screen over a layer: the layer of layerAlias opened on the rows whose
// fields equal the values (whereCount pairs, each value bound) gives the
// screen's initial values "Слой" and "НаборДанных"; then the view is built
// and its screen's init pipeline runs. A view that is no screen (no user
// interface describes it) but an element that shows a layer's data (a grid,
// a data navigator) is bound to that layer through its registered binding
// instead. Answers as VtShowViewFn, or -3 for any other view, which would
// leave the layer unused.
typedef int (*VtShowScreenFn)(void* project, int edition, const char* name, const char* layerAlias,
                              const char* const* whereFields, const char* const* whereValues, int whereCount,
                              VtViewCallback callback, void* context, char* error, int errorSize);

// A described wizard of "System.MasterDlg" shown modally: with a layer
// alias its named values get "Слой" and "НаборДанных" as a screen's do.
// The callback gets the wizard's form (a vt::TCustomForm) once the first
// step is shown, before the modal show; modalResult (may be nil) gets the
// show's result. Answers the callback's answer; -2 when no wizard has the
// name; -1 with the error's text in error when it cannot be made or shown.
typedef int (*VtShowWizardFn)(void* project, int edition, const char* name, const char* layerAlias,
                              const char* const* whereFields, const char* const* whereValues, int whereCount,
                              VtViewCallback callback, void* context, int* modalResult, char* error,
                              int errorSize);

// The names a screen can be built from, for a list or a hint: kind 0 a
// user interface of "System.UserInterfaces", kind 2 a wizard of
// "System.MasterDlg", kind 1 a view of "System.Views" described as a
// composite view that no user interface shows, kind 3 any other view that
// makes a control (an element, the view of a user interface), each view
// once (a view made here needs the application object of the controls);
// caption: what the screen shows as its title, when its description gives
// one. Answers 0, or 1 with the error's text in error.
typedef void (*VtShowNameSink)(int kind, const char* name, const char* caption, void* context);
typedef int (*VtShowNamesFn)(void* project, int edition, VtShowNameSink sink, void* context, char* error,
                             int errorSize);

#ifdef __cplusplus
}
#endif
