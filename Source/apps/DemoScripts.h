#pragma once
// The scripts of the layer store built into the host program: the schema
// (db/schema.sql) and the demo data (db/demo.sql).

namespace vt::host {

extern const char* const kSchemaScript;
extern const char* const kDemoScript;
extern const char* const kDemoSecondScript;  // db/demo-second.sql
extern const char* const kSignSchemaScript;  // db/sign-schema.sql

}  // namespace vt::host
