#pragma once
// Entry point of the Vantor library through which the host program lists
// the names the registration tables still leave out for want of a class
// (`vantor info --pending`). Needs no project: the tables are the
// library's own.

#ifdef __cplusplus
extern "C" {
#endif

// Gets one name: its unit, the name and the class still to come.
typedef void (*VtPendingNameSink)(const char* unit, const char* name, const char* className, void* context);

// Answers the number of names handed to the sink.
typedef int (*VtPendingNamesFn)(VtPendingNameSink sink, void* context);

#ifdef __cplusplus
}
#endif
