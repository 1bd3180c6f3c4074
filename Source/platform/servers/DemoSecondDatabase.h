#pragma once
// The second demo database: made beside the first from the schema and
// db/demo-second.sql; the connection records of the first then name the
// two files ("{ВТОРАЯБАЗА}" and "{ОСНОВНАЯБАЗА}" in their parameters).

#include <string>
#include <string_view>

#include "platform/db/DbSettings.h"

namespace vt {

// "<folder>/<name>.second.fdb" for "<folder>/<name>.fdb".
std::string SecondDemoDatabasePath(const std::string& mainPath);
// Makes the second file (replacing an old one) and fills in the paths;
// answers its path.
std::string CreateSecondDemoDatabase(const TDbSettings& main, std::string_view schemaScript,
                                     std::string_view secondScript);

// The signature database of the demo: "<folder>/<name>.sign.fdb" beside
// the first file, made from the signature schema (an old file replaced);
// the workplace's setting 28 of the first file then names it. Answers its
// path.
std::string SignDemoDatabasePath(const std::string& mainPath);
std::string CreateSignDemoDatabase(const TDbSettings& main, std::string_view signSchemaScript);

}  // namespace vt
