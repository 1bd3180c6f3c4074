/*
 * Builds the Firebird files that database tests run on. A template is made from the schema script
 * and reused, and each suite gets a copy named after the suite and the process, so parallel test
 * processes don't write to the same file. Suite setup opens one connection and keeps it in
 * file-level variables, which Db, NewManager and Scalar rely on until teardown clears them. The
 * demo database skips the template and is built from its scripts on each call.
 */
#include "DbFixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

#include "platform/db/FirebirdEnv.h"
#include "platform/servers/DemoSecondDatabase.h"

namespace fs = std::filesystem;

namespace vt::dbtest {

namespace {

std::string testDir() {
  fs::path dir = VANTOR_TEST_DB_DIR;
  fs::create_directories(dir);
  return dir.string();
}

// An exclusive advisory lock held for the object's lifetime. The constructor waits while another
// process holds it, and the destructor releases it.
class TFileLock {
 public:
  explicit TFileLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT, 0600)) {
    if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) throw Exception("cannot lock " + path);
  }
  ~TFileLock() {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }

 private:
  int fd_;
};

Ptr<TDatabase> g_db;
std::string g_path;

}  // namespace

TDbSettings SettingsFor(const std::string& path) {
  TDbSettings s;
  s.Database = path;
  return s;
}

std::string TemplateDatabasePath() {
  static std::string path;
  if (!path.empty()) return path;
  const std::string script = ReadTextFile(VANTOR_DB_SCHEMA);
  const std::string dir = testDir();
  // The name carries a hash of the schema text, so an edited schema leads to a new template file.
  const std::string name = "template-" + std::to_string(std::hash<std::string>{}(script)) + ".fdb";
  const std::string target = dir + "/" + name;
  TFileLock lock(dir + "/template.lock");
  if (!fs::exists(target)) {
    // The build goes to a file of this process and is renamed only when complete, so a build that
    // breaks off leaves nothing under the target name for the exists check to accept.
    const std::string tmp = target + "." + std::to_string(::getpid());
    fs::remove(tmp);
    {
      auto db = TDatabase::CreateFromScript(SettingsFor(tmp), script);
      db->Close();
    }
    // A test's copy is scratch: no synchronous write a page.
    SetFirebirdForcedWrites(SettingsFor(tmp), false);
    fs::rename(tmp, target);
  }
  path = target;
  return path;
}

std::string CopyTemplateDatabase(const std::string& name) {
  const std::string src = TemplateDatabasePath();
  const std::string dst = testDir() + "/" + name + "-" + std::to_string(::getpid()) + ".fdb";
  fs::copy_file(src, dst, fs::copy_options::overwrite_existing);
  return dst;
}

std::string CreateDemoDatabase(const std::string& name) {
  const std::string script = ReadTextFile(VANTOR_DB_SCHEMA) + "\n" + ReadTextFile(VANTOR_DB_DEMO);
  const std::string dst = testDir() + "/" + name + "-" + std::to_string(::getpid()) + ".fdb";
  fs::remove(dst);
  auto db = TDatabase::CreateFromScript(SettingsFor(dst), script);
  db->Close();
  SetFirebirdForcedWrites(SettingsFor(dst), false);
  // The second database of the multi-database pool, beside it; its suite
  // removes the first, the second goes when the process ends.
  CreateSecondDemoDatabase(SettingsFor(dst), ReadTextFile(VANTOR_DB_SCHEMA), ReadTextFile(VANTOR_DB_DEMO_SECOND));
  SetFirebirdForcedWrites(SettingsFor(SecondDemoDatabasePath(dst)), false);
  static struct TSecondFiles {
    std::vector<std::string> paths;
    ~TSecondFiles() {
      // The error code overload keeps a failed removal from throwing out of a destructor at
      // process exit.
      std::error_code ec;
      for (const auto& p : paths) fs::remove(p, ec);
    }
  } seconds;
  seconds.paths.push_back(SecondDemoDatabasePath(dst));
  return dst;
}

void DbSuite::SetUpTestSuite() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_suite();
  g_path = CopyTemplateDatabase(info ? info->name() : "suite");
  g_db = Make<TDatabase>(SettingsFor(g_path));
  g_db->Open();
}

void DbSuite::TearDownTestSuite() {
  // The connection is closed and dropped before its file is removed.
  if (g_db) g_db->Close();
  g_db = nullptr;
  if (!g_path.empty()) fs::remove(g_path);
  g_path.clear();
}

Ptr<TDatabase> DbSuite::Db() { return g_db; }
const std::string& DbSuite::DbPath() { return g_path; }
Ptr<TQueryManager> DbSuite::NewManager() { return Make<TQueryManager>(g_db); }

Variant DbSuite::Scalar(const std::string& sql) {
  auto qm = NewManager();
  qm->ProcessQuery(true, sql);
  auto r = qm->GetSource();
  return r->RecordCount() > 0 ? r->Value(0, 0) : Variant();
}

}  // namespace vt::dbtest
