#include "platform/db/FirebirdEnv.h"

#include <ibase.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace vt {

namespace {

const char* const kConfigText =
    "# Written by the application's database layer. A path opens the database\n"
    "# inside the application's process; host:path reaches a server.\n"
    "Providers = Remote, Engine12, Loopback\n"
    "ServerMode = Super\n";

std::string defaultConfigDir() {
  if (const char* d = std::getenv("VANTOR_FIREBIRD_DIR"); d && *d) return d;
  std::string tmp = "/tmp";
  if (const char* t = std::getenv("TMPDIR"); t && *t) tmp = t;
  return tmp + "/vantor-firebird-" + std::to_string(static_cast<long>(getuid()));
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
  ::mkdir(dir.c_str(), 0700);
  const std::string conf = dir + "/firebird.conf";
  std::string current;
  if (readFile(conf, current) && current == kConfigText) return;
  // Written aside and renamed, so that a process starting at the same moment
  // never reads half a file.
  const std::string tmp = conf + "." + std::to_string(static_cast<long>(getpid()));
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << kConfigText;
    if (!out) throw EDatabaseError("", "PrepareFirebirdEnvironment", "cannot write " + tmp);
  }
  if (std::rename(tmp.c_str(), conf.c_str()) != 0) {
    std::remove(tmp.c_str());
    throw EDatabaseError("", "PrepareFirebirdEnvironment", "cannot write " + conf);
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
    if (const char* fb = std::getenv("FIREBIRD"); fb && *fb) return;
    const std::string dir = defaultConfigDir();
    writeConfig(dir);
    ::setenv("FIREBIRD", dir.c_str(), 0);
  });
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
  ISC_STATUS_ARRAY st{};
  isc_db_handle db = 0;
  if (isc_create_database(st, 0, settings.Database.c_str(), &db, dpb.size(), dpb.data(), 0))
    throw EDatabaseError("", "CreateFirebirdDatabase", settings.Database + ": " + FirebirdStatusText(st));
  isc_detach_database(st, &db);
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
