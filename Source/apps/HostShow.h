#pragma once
// The host's show command: a screen in a window, rendered into a PNG or
// printed as its control tree.

#include "apps/HostOptions.h"

namespace vt {
class TCustomForm;
}

namespace vt::host {

// Shows NAME (o.args[0]), resolved by one rule: the built-in form
// "controls", a user interface, a view, a layer alias (a form with the
// layer's grid, opened through the Vantor library's entry VtLayerWithData
// of vantorHandle), a ProgID of a registered view; --list lists them.
// Answers the exit code.
int RunShow(const HostOptions& o, void* vantorHandle);

// Shows a form as show does (the host takes it): --tree prints its control
// tree, --png renders it, otherwise it waits in a window until closed.
// Answers the exit code.
int PresentHostForm(TCustomForm* form, const HostOptions& o);

// Prints the control tree of a form (--tree) and writes its picture (--png)
// as show does; 1 when the picture cannot be written.
int RenderHostForm(TCustomForm* form, const HostOptions& o);

// Ends the window show waits on (Ctrl-C, SIGTERM), from any thread; a
// window opened afterwards ends at once, and so do dialogs waiting for the
// user meanwhile.
void EndShownWindows() noexcept;

}  // namespace vt::host
