#pragma once
// Entry point of the Vantor library through which the host program reaches
// the layers manager without the library's headers: it sets the edition
// (when no manager exists yet), starts the manager over the host's project,
// hands every layer alias to a callback and lets the manager go again. A
// manager it starts reads what listing needs only (no properties layer, no
// block settings).

#ifdef __cplusplus
extern "C" {
#endif

// project: the host's vt::IProject (borrowed). edition: 0 decide from the
// command line, 1 "Толвар", 2 "Кельв", 3 "СерверКельв". sink gets the
// edition's name first (kind 0), then each alias as stored (kind 1), in
// the order of the upper-cased aliases, then the alias of each accounting
// register (kind 2: a layer of its own kind, opened by its alias too).
// Answers 0, or 1 with the error's text in error (cut to errorSize,
// terminated).
typedef void (*VtLayerAliasSink)(int kind, const char* text, void* context);
typedef int (*VtLayersManagerAliasesFn)(void* project, int edition, VtLayerAliasSink sink, void* context,
                                        char* error, int errorSize);

// Starts the layers manager like VtLayersManagerAliases and tells what the
// start-up left in the process: the edition (kind 0), the layer log level
// in force (kind 4, decimal), every named factory
// of the object factory (kind 1), every named object (kind 2) and every
// registration routine that ran, in the start-up order (kind 3; a unit
// whose subsystem is not built yet ran an empty place holder and carries
// " (empty)"), then the current user of the service "UserAndGroupsManager":
// his login (kind 5), his name (kind 6) and each of his groups (kind 7), or,
// when the service cannot tell who he is, the reason (kind 8). Last comes
// every registered name of the factories of registered names and every
// named object (kind 9), as "factory<TAB>kind<TAB>name<TAB>class": kind
// "control class" (a control under its class name), "\"_\" control", "control"
// (under another name), "view", "shared instance", "class per request",
// "prototype per request" or "named object" (with an empty factory).
typedef int (*VtLayersManagerInfoFn)(void* project, int edition, VtLayerAliasSink sink, void* context,
                                     char* error, int errorSize);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <functional>
#include <string>
#include <vector>

namespace vt {

class ILayer;
class TLayersManager;
class TStaticSet;
class Variant;

// Shared by the host entry points: the error text copied into the caller's
// buffer (cut to errorSize, terminated), answering 1.
int CopyEntryError(char* error, int errorSize, const std::string& text);
// Whether the caller's field and value arrays of count items are unusable (a
// negative count, or an array missing); the error text is then copied.
bool BadEntryFieldList(const char* const* fields, const char* const* values, int count, char* error, int errorSize);
// A value as the host prints it: "NULL", "(unassigned)" or its text.
std::string EntryValueText(const Variant& v);
// The layer's key fields (role 1) that its rows hold, in description order.
std::vector<std::string> EntryKeyFields(ILayer& layer);
// Prints "rows: N", then "row: k=v; …" over the keys for every record.
void PrintEntryRows(TStaticSet& rows, const std::vector<std::string>& keys,
                    const std::function<void(const std::string&)>& line);
// The caller's array of count texts (a null item is an empty text).
std::vector<std::string> EntryTexts(const char* const* items, int count);
// Runs fn with the layers manager over the host's project (started when none
// runs, with the edition when one is given), holding a use of it meanwhile;
// raises for an edition out of 0..3.
// A manager started here only to list the layers (listing) reads no
// properties.
void WithHostLayersManager(void* project, int edition, const std::function<void(TLayersManager&)>& fn,
                           bool listing = false);

}  // namespace vt
#endif
