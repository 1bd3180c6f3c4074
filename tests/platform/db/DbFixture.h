#pragma once
// Databases for tests. A template database is made from db/schema.sql once
// (kept under the build directory, keyed by the script's content, made under
// a file lock so that parallel test processes share it); every suite works
// on its own copy.

#include <gtest/gtest.h>

#include <string>

#include "platform/db/Database.h"
#include "platform/db/QueryManager.h"

namespace vt::dbtest {

// Settings for a database file (embedded, default credentials).
TDbSettings SettingsFor(const std::string& path);
// The template database's path (made on first use).
std::string TemplateDatabasePath();
// A fresh copy of the template named after name (and this process); the
// path of the copy.
std::string CopyTemplateDatabase(const std::string& name);
// A new database made from db/schema.sql and db/demo.sql (the demo the
// host's create-demo-db makes), named after name (and this process).
std::string CreateDemoDatabase(const std::string& name);

// Fixture: one copy of the template per test suite, connected.
class DbSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

 public:

  static Ptr<TDatabase> Db();
  static const std::string& DbPath();
  // A new query manager on the suite's database.
  static Ptr<TQueryManager> NewManager();
  // First column of the first row of a select (empty when no row).
  static Variant Scalar(const std::string& sql);
};

}  // namespace vt::dbtest
