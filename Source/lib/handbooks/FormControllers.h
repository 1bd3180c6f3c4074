#pragma once
// The controllers that show screens modally, create them by name, set a
// form's caption and modal result, connect and disconnect aspects, put the
// views' names into their hints, and choose folders and files. Every modal
// show and every dialog answers through the process's dialog service.

#include "platform/itf/Controller.h"

namespace vt {

// Registers the seven form controllers in "System.Controllers".
void InitModule_uFormControllers();
// A new folder or file choice controller by its class name (the layer
// views' table names them); raises EClassNotSupported for another name.
Ptr<IController> NewDialogController(const char* className);

}  // namespace vt
