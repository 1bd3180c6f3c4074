#pragma once
// Entry point of the Vantor library through which the host program shows a
// user interface by name in the project section, to put it on a screen.

#ifdef __cplusplus
extern "C" {
#endif

// control: the section's control (vt::TControl named "axVizaZover",
// borrowed for the call); the callback may put it into a form of its own.
// The section ends (every screen uninstalled and finalized) afterwards.
typedef int (*VtSectionCallback)(void* control, const char* name, void* context);

// layerAlias (may be empty): the layer opened with the where pairs (values
// reach the database as parameters) and the context pairs (names put into
// the layer's context with their values as texts; the rights of the user
// stand over them), handed to the new screen as {"Слой":
// the layer, "НаборДанных": its dataset}. Answers the callback's answer;
// -2 when "System.UserInterfaces" knows no screen of the name; -1 with the
// error's text in error when the screen cannot be shown; -3 when the
// section's Init failed: the section went on without the screen (shown to
// the callback as it is) and error holds the message the section showed
// ("Ошибка инициализации интерфейса: " and the cause).
typedef int (*VtShowUserInterfaceFn)(void* project, int edition, const char* name, const char* layerAlias,
                                     const char* const* fields, const char* const* values, int whereCount,
                                     const char* const* ctxNames, const char* const* ctxValues, int ctxCount,
                                     VtSectionCallback callback, void* context, char* error, int errorSize);

// Opens a developer dialog over the screen of the section being shown (its
// control as the callback got it): kind 1 "Структура интерфейса", any
// other "Свойства объекта". 0 when shown; -1 with the error otherwise.
typedef int (*VtShowDeveloperFormFn)(void* control, int kind, char* error, int errorSize);

#ifdef __cplusplus
}
#endif
