#pragma once
// Services of the host workplace used by the whole system: the host's
// project, the edition, identifiers, scripts, user options in the host's
// registry and the application's INI file.

namespace vt {

// True in the remote-workplace edition: the process's command line,
// upper-cased, contains "QWARTA.EXE". The one edition test of the system;
// every other routine of that name calls this one.
bool IsKelv();

}  // namespace vt
