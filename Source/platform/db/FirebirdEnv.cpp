#include "platform/db/FirebirdEnv.h"

#include <dlfcn.h>
#include <ibase.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

namespace vt {

namespace {

// SuperClassic: the engine in each process shares the database file with
// the engines of other processes, coordinated through the lock files of
// FIREBIRD_LOCK, so several programs may work on one file at once. Each
// attachment keeps a page cache of its own (DefaultDbCachePages pages;
// the engine's 256 for this mode are too few for a save of thousands of
// rows, which then writes dirty pages out while it still reads).
std::string configText() {
  return "# Written by the application's database layer. A path opens the database\n"
         "# inside the application's process; host:path reaches a server.\n"
         "Providers = Remote, Engine12, Loopback\n"
         "ServerMode = SuperClassic\n"
         "DefaultDbCachePages = " +
         std::to_string(FirebirdCachePages()) + "\n";
}

std::string envOr(const char* name, const std::string& fallback) {
  if (const char* v = std::getenv(name); v && *v) return v;
  return fallback;
}

std::string defaultConfigDir() {
  if (const char* d = std::getenv("VANTOR_FIREBIRD_DIR"); d && *d) return d;
  return envOr("TMPDIR", "/tmp") + "/vantor-firebird-" + std::to_string(static_cast<long>(getuid()));
}

// A private directory of this user: made with mode 0700 when missing; an
// existing one must be a real directory (not a link) owned by this user and
// closed to others, so that no other user can place files or links in it.
void ensurePrivateDir(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    throw EDatabaseError("", "PrepareFirebirdEnvironment", "cannot create " + dir + ": " + std::strerror(errno));
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw EDatabaseError("", "PrepareFirebirdEnvironment", dir + " is not a directory");
  if (st.st_uid != ::getuid())
    throw EDatabaseError("", "PrepareFirebirdEnvironment", dir + " belongs to another user");
  if ((st.st_mode & 0077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
    throw EDatabaseError("", "PrepareFirebirdEnvironment", "cannot close " + dir + " to other users");
}

// A directory that a group of users shares on purpose (VANTOR_FIREBIRD_LOCK):
// made when missing, otherwise used as it is.
void ensureDir(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0770) != 0 && errno != EEXIST)
    throw EDatabaseError("", "PrepareFirebirdEnvironment", "cannot create " + dir + ": " + std::strerror(errno));
}

bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

void writeConfig(const std::string& dir) {
  const std::string conf = dir + "/firebird.conf";
  const std::string text = configText();
  std::string current;
  if (readFile(conf, current) && current == text) return;
  // Written aside and renamed, so that a process starting at the same moment
  // never reads half a file.
  const std::string tmp = conf + "." + std::to_string(static_cast<long>(getpid()));
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw EDatabaseError("", "PrepareFirebirdEnvironment", "cannot write " + tmp);
  }
  if (std::rename(tmp.c_str(), conf.c_str()) != 0) {
    std::remove(tmp.c_str());
    throw EDatabaseError("", "PrepareFirebirdEnvironment", "cannot write " + conf);
  }
}

// The engine looks for its character-set module under its root directory,
// which is ours once FIREBIRD points here; without it every start tries
// and logs the failure dozens of times. A link to the installed module
// directory (beside the client library, or the usual places) puts it back.
void linkCharsetModules(const std::string& dir) {
  const std::string link = dir + "/intl";
  struct stat st {};
  if (::lstat(link.c_str(), &st) == 0) return;
  std::string libDir;
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&isc_attach_database), &info) && info.dli_fname) {
    libDir = info.dli_fname;
    const auto slash = libDir.rfind('/');
    libDir = slash == std::string::npos ? std::string() : libDir.substr(0, slash);
  }
  std::string candidates[] = {libDir.empty() ? std::string() : libDir + "/firebird/3.0/intl",
                              "/usr/lib/firebird/3.0/intl", "/opt/firebird/intl"};
  for (const std::string& c : candidates) {
    if (c.empty() || ::access((c + "/libfbintl.so").c_str(), R_OK) != 0) continue;
    // A second process making the same link at the same moment is fine.
    if (::symlink(c.c_str(), link.c_str()) != 0 && errno != EEXIST) return;
    return;
  }
}

std::once_flag g_envOnce;

// Database parameter block.
class TDpb {
 public:
  TDpb() { buf_.push_back(static_cast<char>(isc_dpb_version1)); }
  void Text(char tag, const std::string& value) {
    if (value.size() > 255)
      throw EIllegalArgumentException("", "TDpb", "parameter value too long");
    buf_.push_back(tag);
    buf_.push_back(static_cast<char>(value.size()));
    buf_ += value;
  }
  void Int(char tag, int value) {
    buf_.push_back(tag);
    buf_.push_back(4);
    for (int i = 0; i < 4; ++i) buf_.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
  const char* data() const { return buf_.data(); }
  short size() const { return static_cast<short>(buf_.size()); }

 private:
  std::string buf_;
};

TDpb connectDpb(const TDbSettings& s) {
  TDpb dpb;
  if (!s.User.empty()) dpb.Text(isc_dpb_user_name, s.User);
  if (!s.Password.empty()) dpb.Text(isc_dpb_password, s.Password);
  if (!s.Role.empty()) dpb.Text(isc_dpb_sql_role_name, s.Role);
  if (!s.CharSet.empty()) dpb.Text(isc_dpb_lc_ctype, s.CharSet);
  return dpb;
}

void checkPath(const TDbSettings& s, const char* method) {
  if (s.Database.empty()) throw EIllegalArgumentException("", method, "database path is empty");
  if (s.Database.find('\0') != std::string::npos)
    throw EIllegalArgumentException("", method, "database path holds a NUL character");
}

}  // namespace

void PrepareFirebirdEnvironment() {
  std::call_once(g_envOnce, [] {
    // The engine reads file names in the character set of the C library's
    // locale; ours are UTF-8 (Cyrillic paths). A program that set no
    // locale of its own gets the UTF-8 variant of "C" for character types.
    if (const char* ctype = std::setlocale(LC_CTYPE, nullptr); ctype && std::strcmp(ctype, "C") == 0)
      std::setlocale(LC_CTYPE, "C.UTF-8");
    // Lock files and sort files go to directories of this user, so that a
    // run by another user (root before) never leaves them closed to us.
    const std::string own = defaultConfigDir();
    auto privateDir = [&] {
      static bool made = false;
      if (!made) ensurePrivateDir(own);
      made = true;
    };
    if (!std::getenv("FIREBIRD_LOCK")) {
      std::string lock;
      if (const char* shared = std::getenv("VANTOR_FIREBIRD_LOCK"); shared && *shared) {
        lock = shared;
        ensureDir(lock);
      } else {
        privateDir();
        lock = own + "/lock";
        ensurePrivateDir(lock);
      }
      ::setenv("FIREBIRD_LOCK", lock.c_str(), 0);
    }
    if (!std::getenv("FIREBIRD_TMP")) {
      privateDir();
      const std::string tmp = own + "/tmp";
      ensurePrivateDir(tmp);
      ::setenv("FIREBIRD_TMP", tmp.c_str(), 0);
    }
    if (const char* fb = std::getenv("FIREBIRD"); fb && *fb) return;
    privateDir();
    writeConfig(own);
    linkCharsetModules(own);
    ::setenv("FIREBIRD", own.c_str(), 0);
  });
}

int FirebirdCachePages() {
  const char* v = std::getenv("VANTOR_DB_CACHE_PAGES");
  if (!v || !*v) return kDefaultCachePages;
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(v, &end, 10);
  if (errno != 0 || end == v || *end != '\0' || n < kMinCachePages || n > kMaxCachePages)
    throw EIllegalArgumentException("", "FirebirdCachePages",
                                    "the page cache (VANTOR_DB_CACHE_PAGES) must be a whole number of pages from " +
                                        std::to_string(kMinCachePages) + " to " + std::to_string(kMaxCachePages) +
                                        ", got \"" + std::string(v) + "\"");
  return static_cast<int>(n);
}

std::string FirebirdConfigDir() {
  PrepareFirebirdEnvironment();
  const char* fb = std::getenv("FIREBIRD");
  return fb ? fb : "";
}

std::string FirebirdStatusText(const long* status) {
  std::string text;
  const ISC_STATUS* p = status;
  char buf[1024];
  while (fb_interpret(buf, sizeof buf, &p) > 0) {
    if (!text.empty()) text += "; ";
    text += buf;
  }
  return text;
}

void CreateFirebirdDatabase(const TDbSettings& settings) {
  PrepareFirebirdEnvironment();
  checkPath(settings, "CreateFirebirdDatabase");
  TDpb dpb = connectDpb(settings);
  if (!settings.CharSet.empty()) dpb.Text(isc_dpb_set_db_charset, settings.CharSet);
  dpb.Int(isc_dpb_sql_dialect, 3);
  if (settings.PageSize > 0) dpb.Int(isc_dpb_page_size, settings.PageSize);
  // Filled without a synchronous write a page; SetFirebirdForcedWrites makes
  // it durable when it is whole.
  dpb.Int(isc_dpb_force_write, 0);
  ISC_STATUS_ARRAY st{};
  isc_db_handle db = 0;
  if (isc_create_database(st, 0, settings.Database.c_str(), &db, dpb.size(), dpb.data(), 0))
    throw EDatabaseError("", "CreateFirebirdDatabase", settings.Database + ": " + FirebirdStatusText(st));
  isc_detach_database(st, &db);
}

void SetFirebirdForcedWrites(const TDbSettings& settings, bool on) {
  PrepareFirebirdEnvironment();
  checkPath(settings, "SetFirebirdForcedWrites");
  TDpb dpb = connectDpb(settings);
  dpb.Int(isc_dpb_force_write, on ? 1 : 0);
  ISC_STATUS_ARRAY st{};
  isc_db_handle db = 0;
  if (isc_attach_database(st, 0, settings.Database.c_str(), &db, dpb.size(), dpb.data()))
    throw EDatabaseError("", "SetFirebirdForcedWrites", settings.Database + ": " + FirebirdStatusText(st));
  isc_detach_database(st, &db);
}

std::string CopyFirebirdDatabaseReadOnly(const TDbSettings& settings) {
  PrepareFirebirdEnvironment();
  checkPath(settings, "CopyFirebirdDatabaseReadOnly");
  static std::atomic<int> counter{0};
  const char* tmpDir = std::getenv("FIREBIRD_TMP");
  const std::string copy = std::string(tmpDir && *tmpDir ? tmpDir : defaultConfigDir()) + "/readonly-" +
                           std::to_string(static_cast<long>(getpid())) + "-" + std::to_string(++counter) + ".fdb";
  {
    std::ifstream in(settings.Database, std::ios::binary);
    if (!in) throw EDatabaseError("", "CopyFirebirdDatabaseReadOnly", "cannot read " + settings.Database);
    const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) throw EDatabaseError("", "CopyFirebirdDatabaseReadOnly", "cannot create " + copy);
    char buf[1 << 16];
    bool ok = true;
    while (ok && in) {
      in.read(buf, sizeof buf);
      const std::streamsize n = in.gcount();
      for (std::streamsize done = 0; ok && done < n;) {
        const ssize_t w = ::write(fd, buf + done, static_cast<std::size_t>(n - done));
        ok = w > 0;
        done += w > 0 ? w : 0;
      }
    }
    ok = ::close(fd) == 0 && ok && in.eof();
    if (!ok) {
      std::remove(copy.c_str());
      throw EDatabaseError("", "CopyFirebirdDatabaseReadOnly", "cannot copy " + settings.Database);
    }
  }
  TDbSettings s = settings;
  s.Database = copy;
  TDpb dpb = connectDpb(s);
  dpb.Int(isc_dpb_set_db_readonly, 1);
  ISC_STATUS_ARRAY st{};
  isc_db_handle db = 0;
  if (isc_attach_database(st, 0, copy.c_str(), &db, dpb.size(), dpb.data())) {
    std::string msg = FirebirdStatusText(st);
    std::remove(copy.c_str());
    throw EDatabaseError("", "CopyFirebirdDatabaseReadOnly", settings.Database + ": " + msg);
  }
  isc_detach_database(st, &db);
  return copy;
}

unsigned int AttachFirebirdDatabaseForReading(const TDbSettings& settings, const std::string& path) {
  PrepareFirebirdEnvironment();
  checkPath(settings, "AttachFirebirdDatabaseForReading");
  const std::string& file = path.empty() ? settings.Database : path;
  TDpb dpb = connectDpb(settings);
  dpb.Int(isc_dpb_no_garbage_collect, 1);
  ISC_STATUS_ARRAY st{};
  isc_db_handle db = 0;
  if (isc_attach_database(st, 0, file.c_str(), &db, dpb.size(), dpb.data()))
    throw EDatabaseError("", "AttachFirebirdDatabaseForReading", file + ": " + FirebirdStatusText(st));
  return db;
}

void DropFirebirdDatabase(const TDbSettings& settings) {
  PrepareFirebirdEnvironment();
  checkPath(settings, "DropFirebirdDatabase");
  TDpb dpb = connectDpb(settings);
  ISC_STATUS_ARRAY st{};
  isc_db_handle db = 0;
  if (isc_attach_database(st, 0, settings.Database.c_str(), &db, dpb.size(), dpb.data()) ||
      isc_drop_database(st, &db)) {
    std::string msg = FirebirdStatusText(st);
    if (db) isc_detach_database(st, &db);
    throw EDatabaseError("", "DropFirebirdDatabase", settings.Database + ": " + msg);
  }
}

}  // namespace vt
