#pragma once
// The controllers that show screens modally, create them by name, set a
// form's caption and modal result, connect and disconnect aspects, put the
// views' names into their hints, and choose folders and files. Every modal
// show and every dialog answers through the process's dialog service.

namespace vt {

// Registers the seven form controllers in "System.Controllers".
void InitModule_uFormControllers();
// Registers the folder and file choice controllers.
void RegisterDialogControllers();

}  // namespace vt
