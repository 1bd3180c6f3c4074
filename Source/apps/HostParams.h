#pragma once
// The host's jobs on parameters: params collection NAME [--set P=TEXT ...]
// [--open ALIAS]; params layer ALIAS [--set NAME=TEXT ...]
// [--handler PARAM=PROGID[,PATH] ...] [--open ALIAS] [--png FILE].

#include "apps/HostOptions.h"
#include "platform/core/Interface.h"

namespace vt {
struct IProject;
}

namespace vt::host {

// Makes the collection, sets the values and prints its merged result, one
// variable a line. Answers the exit code. vantorHandle: the loaded Vantor
// library.
// params layer: the host's parameter panel filled from the layer by the
// panel object "Vozadi.spLayer", the texts typed into its parameters, its
// condition variables printed; --open opens a layer with them; --png
// renders the panel, an interactive run shows it.
int RunParams(const HostOptions& o, void* vantorHandle);

// show user-handbook: a parameter of the host's panel with the handler
// "Vozadi.UserParamEventHandler" (cleared first with "Очистить") has its
// edit button pressed; the handbook is drawn as it is shown (--tree,
// --png), the dialog service answers for the user (--answer ok with
// pick=ID chooses); prints the parameter's value and result. Answers the
// exit code.
int ShowUserHandbook(const HostOptions& o, const Ptr<IProject>& project);

}  // namespace vt::host
