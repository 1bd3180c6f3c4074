// `vantor create-demo-db` beside the plain way of loading the same rows:
// isql running the same scripts (db/schema.sql with db/demo.sql into the
// first file, db/schema.sql with db/demo-second.sql into the second), both
// as programs started for it, with the same engine directories. isql
// writes as the engine does by default (forced writes on); create-demo-db
// fills its files with forced writes off and switches them on at the end.
// Ours and the plain way take turns; x_plain is ours over the plain way's
// wall time in the same iterations.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a program (output to /dev/null, input from a file or /dev/null) and
// answers its wall seconds; -1 when it failed.
double runSeconds(const std::vector<std::string>& args, const std::string& input = "/dev/null") {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto t0 = Clock::now();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

struct TBench {
  fs::path work;
  std::string ours, plain, plainScript;

  TBench() {
    work = fs::temp_directory_path() / ("create-demo-bench-" + std::to_string(::getpid()));
    fs::create_directories(work / "fb");
    // One engine directory for both programs.
    setenv("VANTOR_FIREBIRD_DIR", (work / "fb").c_str(), 1);
    setenv("FIREBIRD", (work / "fb").c_str(), 1);
    setenv("FIREBIRD_LOCK", (work / "fb" / "lock").c_str(), 1);
    setenv("FIREBIRD_TMP", (work / "fb" / "tmp").c_str(), 1);
    ours = (work / "ours.fdb").string();
    plain = (work / "plain.fdb").string();
    const std::string schema = readFile(VANTOR_DB_SCHEMA);
    plainScript = (work / "plain.sql").string();
    std::ofstream out(plainScript, std::ios::binary);
    out << "SET NAMES UTF8;\nCREATE DATABASE '" << plain
        << "' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;\n"
        << schema << "\n" << readFile(VANTOR_DB_DEMO) << "\nCOMMIT;\n"
        << "CREATE DATABASE '" << (work / "plain.second.fdb").string()
        << "' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;\n"
        << schema << "\n" << readFile(VANTOR_DB_DEMO_SECOND) << "\nCOMMIT;\n";
  }
  ~TBench() {
    std::error_code ec;
    fs::remove_all(work, ec);
  }
  void clear() {
    for (const char* name : {"ours.fdb", "ours.second.fdb", "plain.fdb", "plain.second.fdb"}) fs::remove(work / name);
  }
  double runOurs() { return runSeconds({VANTOR_HOST_BIN, "create-demo-db", ours}); }
  double runPlain() { return runSeconds({VANTOR_ISQL_BIN, "-q", "-ch", "UTF8", "-user", "SYSDBA"}, plainScript); }
};

void BM_CreateDemoDatabase(benchmark::State& state) {
  TBench b;
  // A first run of ours, untimed: the engine directory is made and both
  // meet a warm file cache.
  b.clear();
  if (b.runOurs() < 0) {
    state.SkipWithError("the first create-demo-db failed");
    return;
  }
  double oursS = 0, plainS = 0;
  std::int64_t n = 0;
  for (auto _ : state) {
    b.clear();
    const bool oursFirst = (n++ & 1) == 0;
    double o = 0, p = 0;
    for (int turn = 0; turn < 2; ++turn)
      if ((turn == 0) == oursFirst)
        o = b.runOurs();
      else
        p = b.runPlain();
    if (o < 0 || p < 0) {
      state.SkipWithError(o < 0 ? "create-demo-db failed" : "isql failed on the scripts");
      break;
    }
    oursS += o;
    plainS += p;
    state.SetIterationTime(o);
  }
  b.clear();
  state.counters["plain_ms"] = n > 0 ? plainS / static_cast<double>(n) * 1e3 : 0;
  state.counters["x_plain"] = plainS > 0 ? oursS / plainS : 0;
}
BENCHMARK(BM_CreateDemoDatabase)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
