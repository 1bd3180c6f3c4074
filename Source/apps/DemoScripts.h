#pragma once
// The scripts of the layer store built into the host program: the schema
// (db/schema.sql) and the demo data (db/demo.sql).

namespace vt::host {

extern const char* const kSchemaScript;
extern const char* const kDemoScript;
extern const char* const kDemoSecondScript;  // db/demo-second.sql

}  // namespace vt::host
