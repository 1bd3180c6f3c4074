/*
 * Moves exchange documents between local folders and an FTP server, driven by a record of a
 * settings layer. An outgoing document is wrapped, formatted and saved under a name built from
 * today's date, the region and the layer alias. The upload step rebuilds that name from the same
 * settings instead of receiving a path, so saving has to come first; a name chosen through the
 * extra-parameters dialog travels in the settings record. Incoming files are listed by pattern and
 * fetched into the local input folder, from which their paths are then collected for import. Each
 * connection reuses one libcurl handle whose options persist between requests, so an operation
 * resets those that would disturb the next.
 */
#include "lib/exchange/FtpTransport.h"

#include <curl/curl.h>
#include <fnmatch.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "lib/exchange/DocumentSets.h"
#include "lib/exchange/FormatXml.h"
#include "lib/foundation/StandardControllers.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/expr/DateUtils.h"
#include "platform/host/Dialogs.h"
#include "platform/core/Log.h"
#include "platform/text/Text.h"
#include "platform/xml/XmlDom.h"

namespace vt {

namespace {

namespace fs = std::filesystem;

// Key field of the settings layer: a record is found by its value here, and the post-processing
// layer uses the same field as the first half of its two-part key.
constexpr const char* kFtpSettingKey = "НаименованиеНастроекСервера";
constexpr const char* kFtpNotFoundOnServer = "Не найдены файлы на сервере";

// ---- text ----------------------------------------------------------------------------------------

char FtpAsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Every occurrence of the ASCII marker, compared ignoring case, replaced.
std::string FtpReplaceIgnoringCase(const std::string& text, const std::string& marker, const std::string& by) {
  // An empty marker would match at every position without moving forward, and the loop below would
  // never end.
  if (marker.empty()) return text;
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    // The length test comes first and stops the comparison loop, so no character past the end of
    // the text is read.
    bool hit = at + marker.size() <= text.size();
    for (std::size_t i = 0; hit && i < marker.size(); ++i) hit = FtpAsciiLower(text[at + i]) == FtpAsciiLower(marker[i]);
    if (hit) {
      // The scan resumes behind the marker in the source text, so inserted text is not searched
      // again and a value that itself contains the marker is not expanded.
      out += by;
      at += marker.size();
    } else {
      out += text[at++];
    }
  }
  return out;
}

// The date is one decimal number, year first: 20240305 gives 20240305 / 10000 = 2024, 202403 % 100
// = 03 and 20240305 % 100 = 05, hence "2024-03-05".
std::string FtpDateText(int date) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", date / 10000, date / 100 % 100, date % 100);
  return buf;
}

// The cast matters where char is signed: bytes from 0x80 up, as in Cyrillic text, would be
// negative there and count as control characters.
bool FtpHasControlByte(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// ---- the settings --------------------------------------------------------------------------------

struct TFtpSettings {
  // LocalOut and RemoteOut are joined to the file name by plain concatenation, so the stored
  // values must carry their own trailing separator. RemoteIn may hold several folders separated by
  // commas.
  std::string Host, User, Password, Region, Stem, LocalOut, RemoteOut, CurrentFile, LocalIn, RemoteIn, Pattern;
  int Port = 21;
  // Switches that count as on only when they equal exactly 1; a missing or NULL field reads as 0,
  // which is off.
  int AskExtra = 0, WholeFolder = 0, DeleteLocal = 0, DeleteRemote = 0;
};

// Never returns null: a missing manager and a layer that cannot be created both raise, so callers
// go straight on to GetData.
Ptr<ILayer> FtpOpenLayer(const char* alias) {
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw Exception("нет менеджера слоёв");
  Ptr<ILayer> layer;
  manager->CreateLayer(Variant(alias), layer);
  if (!layer) throw Exception(std::string("не удалось создать слой ") + alias);
  layer->Open(nullptr, true);
  return layer;
}

// A missing field and a NULL value both give an empty string, so the settings layer may lack a
// column without failing the export or import.
std::string FtpText(TStaticSet& data, const char* name) {
  TField* f = data.FindField(name);
  return f && !f->IsNull() ? f->AsString() : std::string();
}
// The fallback stands in for a missing field as well as for NULL; a stored 0 is returned as 0.
int FtpInteger(TStaticSet& data, const char* name, int otherwise = 0) {
  TField* f = data.FindField(name);
  return f && !f->IsNull() ? static_cast<int>(f->AsInteger()) : otherwise;
}

// The settings layer positioned on the named record; nil when it has none.
Ptr<ILayer> FtpFindSetting(const std::string& name, TFtpSettings& s) {
  // The settings are filled only once the record is found; otherwise they keep their defaults. The
  // returned layer stays positioned on that record, which lets the save step edit it later without
  // searching again.
  Ptr<ILayer> layer = FtpOpenLayer(kFtpSettingsLayerAlias);
  TStaticSet* data = layer->GetData();
  if (!data || !data->Active() || !data->Locate(kFtpSettingKey, Variant(name))) return nullptr;
  s.Host = FtpText(*data, "Хост");
  s.Port = FtpInteger(*data, "Порт", 21);
  s.User = FtpText(*data, "Пользователь");
  s.Password = FtpText(*data, "Пароль");
  s.Region = FtpText(*data, "КодРайона");
  s.Stem = FtpText(*data, "НазванияВыгружаемыхФайлов");
  s.LocalOut = FtpText(*data, "ПутьЛокальныйВыгрузка");
  s.RemoteOut = FtpText(*data, "ПутьУдаленныйВыгрузка");
  s.AskExtra = FtpInteger(*data, "ЗапроситьДопПараметрыВыгрузки");
  s.CurrentFile = FtpText(*data, "ТекущийФайлВыгрузки");
  s.LocalIn = FtpText(*data, "ПутьЛокальныйЗагрузка");
  s.RemoteIn = FtpText(*data, "ПутьУдаленныйЗагрузка");
  s.Pattern = FtpText(*data, "НаименованияЗагружаемыхФайлов");
  s.WholeFolder = FtpInteger(*data, "ЗагружатьВсеФайлыИзПапки");
  s.DeleteLocal = FtpInteger(*data, "УдалитьФайлыЛокально");
  s.DeleteRemote = FtpInteger(*data, "УдалитьФайлыУдаленно");
  return layer;
}

// Saving and uploading each derive the stem here, so they arrive at the same file name when both
// run on the same date.
std::string FtpTodayStem(const TFtpSettings& s) { return FtpExportStem(s.Stem, s.Region, TodayIntDate()); }

// Without parameters or without a layer the alias is empty, and the file name built from it then
// ends in "-.xml".
std::string FtpAliasOf(IParamValues* params) {
  if (!params || !params->CheckValue("Слой")) return {};
  Ptr<ILayer> layer = params->AsItf<ILayer>("Слой");
  return layer ? layer->GetAlias() : std::string();
}

// ---- libcurl -------------------------------------------------------------------------------------

void FtpInitCurlOnce() {
  // libcurl's global setup must be done before any handle is used and is not guaranteed to be
  // thread-safe in every build, so the first connection does it under a once flag.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Header callback: libcurl hands over one server line per call, not zero-terminated, hence the
// explicit length. The full byte count must be returned even for an empty line, since any other
// number aborts the transfer.
size_t FtpCollectLines(char* data, size_t size, size_t count, void* self) {
  auto* lines = static_cast<std::string*>(self);
  std::string chunk(data, size * count);
  while (!chunk.empty() && (chunk.back() == '\n' || chunk.back() == '\r')) chunk.pop_back();
  // A server answer line; the last complete one is kept.
  if (!chunk.empty()) *lines = chunk;
  return size * count;
}

size_t FtpCollectBody(char* data, size_t size, size_t count, void* self) {
  auto* body = static_cast<std::string*>(self);
  // Returning fewer bytes than were offered makes libcurl fail the transfer, so a listing that
  // would grow beyond 16 MiB (16 << 20 = 16777216 bytes) ends as an error instead of filling
  // memory.
  if (body->size() + size * count > (16u << 20)) return 0;  // a listing is no file
  body->append(data, size * count);
  return size * count;
}

// fwrite counts items while libcurl expects bytes, hence the multiplication. A short write, as on
// a full disk, gives a smaller number and fails the transfer.
size_t FtpWriteFile(char* data, size_t size, size_t count, void* file) {
  return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

// Returning 0 tells libcurl that the upload data has ended. The item count equals the byte count
// because libcurl passes a size of 1.
size_t FtpReadFile(char* buffer, size_t size, size_t count, void* file) {
  return std::fread(buffer, size, count, static_cast<FILE*>(file));
}

}  // namespace

// The date is put in first, the region second, and the markers match in any letter case:
// "obmen_%DATE%_%region%" with region "42" and date 20240305 becomes "obmen_2024-03-05_42".
std::string FtpExportStem(const std::string& pattern, const std::string& region, int date) {
  return FtpReplaceIgnoringCase(FtpReplaceIgnoringCase(pattern, "%date%", FtpDateText(date)), "%region%", region);
}

// Accepts only a bare file name, because the download step appends it to a local folder. Both
// slash kinds are refused, and so is ".." anywhere, which also turns down a name such as
// "report..xml".
bool FtpSafeFileName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || FtpHasControlByte(name)) return false;
  return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name.find("..") == std::string::npos;
}

// ---- the connection ------------------------------------------------------------------------------

TFtpConnection::TFtpConnection(const std::string& host, int port, const std::string& user,
                               const std::string& password)
    : password_(password) {
  FtpInitCurlOnce();
  // The host goes into the address: nothing of it may start a path, a
  // login or a port of its own.
  if (host.empty() || host.find_first_of("/\\@?#% ") != std::string::npos || FtpHasControlByte(host))
    throw Exception("адрес FTP-сервера \"" + host + "\" не годится");
  if (port <= 0 || port > 65535) throw Exception("порт FTP-сервера " + std::to_string(port) + " не годится");
  // A colon in the host is taken as the mark of an IPv6 literal, which needs square brackets in a
  // URL so that its colons are not read as the start of the port.
  const bool v6 = host.find(':') != std::string::npos;
  // The base ends with a slash; Url relies on it and appends the first path part directly.
  base_ = "ftp://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
  // The argument checks stand before this line because a constructor that throws does not run the
  // destructor, which is what frees the handle.
  CURL* c = curl_easy_init();
  if (!c) throw Exception("не удалось начать сеанс FTP");
  curl_ = c;
  // These options hold for the whole life of the handle and apply to every later request; libcurl
  // copies the strings it is given here.
  curl_easy_setopt(c, CURLOPT_USERNAME, user.c_str());
  curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());
  // Limits the handle to the FTP scheme, so a URL of another kind is refused by libcurl.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
  // Keeps libcurl from using signals for its timeouts, which would disturb a multi-threaded host
  // program.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(c, CURLOPT_FTP_RESPONSE_TIMEOUT, 60L);
  // Together with the next option this drops a transfer that stays below 1 byte per second for 120
  // seconds. There is no limit on total time, so a large file may take as long as it keeps moving.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 120L);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &FtpCollectLines);
  // The handle keeps a pointer to this member, so the connection object must stay at one address
  // while the handle is in use.
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &lastLine_);
  // Explicit TLS only when the host asks for it; the certificate is then
  // verified against the system's authorities (or the file named).
  if (const char* tls = std::getenv("VANTOR_FTP_TLS"); tls && std::string(tls) == "1") {
    // Demands TLS for both the control and the data connection; a server that does not offer it
    // makes the request fail instead of continuing in plain text.
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (const char* ca = std::getenv("VANTOR_FTP_CA_FILE"); ca && *ca) curl_easy_setopt(c, CURLOPT_CAINFO, ca);
  }
}

TFtpConnection::~TFtpConnection() {
  if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

// Turns a server path into a URL: "/out/a b.xml" becomes the base followed by "%2Fout/a%20b.xml",
// while "out/a b.xml" gives "out/a%20b.xml". libcurl resolves an FTP path from the login folder,
// so the encoded slash is what makes a path start at the server's root.
std::string TFtpConnection::Url(const std::string& path) const {
  // Each part of the path escaped: a name never turns into a command, a
  // query or another folder.
  std::string url = base_;
  // Backslashes become slashes before the split, so a path stored in Windows style is divided into
  // the same parts.
  std::string p = path;
  for (char& ch : p)
    if (ch == '\\') ch = '/';
  std::size_t at = 0;
  if (!p.empty() && p[0] == '/') {
    url += "%2F";
    at = 1;
    while (at < p.size() && p[at] == '/') ++at;
  }
  bool first = true;
  // The bound includes the end of the string so that a trailing slash yields one last empty part:
  // "in/" stays "in/", which libcurl needs to see a folder and not a file.
  for (std::size_t next; at <= p.size(); at = next + 1) {
    next = p.find('/', at);
    if (next == std::string::npos) next = p.size();
    const std::string part = p.substr(at, next - at);
    if (!first) url += "/";
    first = false;
    char* e = curl_easy_escape(static_cast<CURL*>(curl_), part.c_str(), static_cast<int>(part.size()));
    url += e ? e : "";
    curl_free(e);
  }
  return url;
}

// Runs one request with whatever options the caller has set before it. The error text is cleared
// at the start, so after a success it is empty.
bool TFtpConnection::Perform(const std::string& path) {
  CURL* c = static_cast<CURL*>(curl_);
  error_.clear();
  // A line break inside a path could end one FTP command and begin another, so such a path is
  // refused before a URL is made.
  if (FtpHasControlByte(path)) {
    error_ = "путь на сервере содержит управляющий символ";
    return false;
  }
  const std::string url = Url(path);
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  char buffer[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, buffer);
  const CURLcode rc = curl_easy_perform(c);
  // The buffer lives on this stack frame and the handle outlives it, so the pointer has to be
  // withdrawn before returning.
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
  if (rc == CURLE_OK) return true;
  // The buffer holds the detailed message when libcurl wrote one; otherwise the general text for
  // the code is used.
  error_ = buffer[0] ? buffer : curl_easy_strerror(rc);
  return false;
}

bool TFtpConnection::Put(const std::string& localFile, const std::string& remoteFile) {
  CURL* c = static_cast<CURL*>(curl_);
  FILE* in = std::fopen(localFile.c_str(), "rb");
  if (!in) {
    // LastResponse prefers the server's line over the error text, so a line left from an earlier
    // request would hide the message about the missing file.
    lastLine_.clear();
    error_ = "нет файла " + localFile;
    return false;
  }
  std::error_code ec;
  const auto size = fs::file_size(localFile, ec);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_READFUNCTION, &FtpReadFile);
  curl_easy_setopt(c, CURLOPT_READDATA, in);
  // When the size cannot be read, the upload goes on without it and ends when the read callback
  // returns 0.
  if (!ec) curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
  const bool ok = Perform(remoteFile);
  // Left in place, the upload mode would turn the next listing or download into an upload, reading
  // from a file that is closed just below. A size of -1 means unknown.
  curl_easy_setopt(c, CURLOPT_UPLOAD, 0L);
  curl_easy_setopt(c, CURLOPT_READDATA, nullptr);
  curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(-1));
  std::fclose(in);
  return ok;
}

bool TFtpConnection::Get(const std::string& remoteFile, const std::string& localFile) {
  CURL* c = static_cast<CURL*>(curl_);
  // Fetched beside the target and put in its place only when whole.
  const std::string part = localFile + ".part";
  FILE* out = std::fopen(part.c_str(), "wb");
  if (!out) {
    error_ = "не удалось создать файл " + localFile;
    return false;
  }
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &FtpWriteFile);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, out);
  bool ok = Perform(remoteFile);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, nullptr);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
  // fclose stands first so that the file is closed even after a failed transfer. Its result counts
  // too, because buffered data may reach a full disk only at this point.
  ok = (std::fclose(out) == 0) && ok;
  std::error_code ec;
  if (ok) fs::rename(part, localFile, ec);
  // Covers a failed transfer, a failed close and a failed rename alike: the partial file goes, and
  // a target from an earlier run has not been overwritten.
  if (!ok || ec) {
    fs::remove(part, ec);
    return false;
  }
  return true;
}

bool TFtpConnection::Delete(const std::string& remoteFile) {
  CURL* c = static_cast<CURL*>(curl_);
  // The name goes into a raw server command, where a line break would start a second one. Perform
  // checks only the folder it is given, so the whole path is tested here.
  if (FtpHasControlByte(remoteFile)) return false;
  std::string folder, name = remoteFile;
  for (char& ch : name)
    if (ch == '\\') ch = '/';
  if (const std::size_t slash = name.rfind('/'); slash != std::string::npos) {
    folder = name.substr(0, slash + 1);
    name = name.substr(slash + 1);
  }
  curl_slist* commands = curl_slist_append(nullptr, ("DELE " + name).c_str());
  curl_easy_setopt(c, CURLOPT_QUOTE, commands);
  curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  const bool ok = Perform(folder);
  // libcurl keeps a pointer to the command list and does not copy it, so the option is cleared
  // before the list is freed.
  curl_easy_setopt(c, CURLOPT_QUOTE, nullptr);
  curl_easy_setopt(c, CURLOPT_NOBODY, 0L);
  curl_slist_free_all(commands);
  return ok;
}

// Answers false when the request fails, with names left empty; true with no names means that
// nothing matched. An empty folder stands for the login folder.
bool TFtpConnection::List(const std::string& folder, const std::string& pattern, std::vector<std::string>& names) {
  CURL* c = static_cast<CURL*>(curl_);
  names.clear();
  body_.clear();
  std::string path = folder;
  // Without the closing slash libcurl would take the last part of the path for a file and try to
  // fetch it.
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += "/";
  // Asks for bare names instead of the long listing, whose layout differs between servers.
  curl_easy_setopt(c, CURLOPT_DIRLISTONLY, 1L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &FtpCollectBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &body_);
  const bool ok = Perform(path);
  curl_easy_setopt(c, CURLOPT_DIRLISTONLY, 0L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, nullptr);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
  if (!ok) return false;
  for (std::string line : Split(body_, '\n', false, true)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.empty()) continue;
    // Some servers list "folder/name": the name of the folder asked for is
    // dropped; any other path stays as listed (and no file is made of it).
    std::string base = line;
    if (const std::size_t slash = base.find_last_of("/\\"); slash != std::string::npos) base = base.substr(slash + 1);
    // For folder "in" the path is "in/": the line "in/a.xml" is reduced to "a.xml", while
    // "old/b.xml" is kept whole and later refused by the download step because of its slash.
    const std::string listed = line == path + base ? base : line;
    // The pattern uses shell wildcards and is matched against the last part of the name without
    // regard to case, so "*.XML" takes "a.xml". An empty pattern accepts everything.
    if (pattern.empty() || fnmatch(pattern.c_str(), base.c_str(), FNM_CASEFOLD) == 0) names.push_back(listed);
  }
  return true;
}

// Gives the last server line when there is one and libcurl's or the local error text otherwise.
// The password is masked because the result is shown to the user.
std::string TFtpConnection::LastResponse() const {
  std::string text = error_.empty() ? lastLine_ : (lastLine_.empty() ? error_ : lastLine_);
  if (!password_.empty()) text = ReplaceAll(text, password_, "***");
  return text;
}

// ---- controllers ---------------------------------------------------------------------------------

void TSaveDocumentToFileFTP::Perform(IParamValues* params) {
  CheckRequiredParams("TSaveDocumentToFileFTP", params, {"ХМЛДокумент"});
  Ptr<IXmlDocument> doc = params->AsItf<IXmlDocument>("ХМЛДокумент");
  if (!doc || !doc->DocumentElement()) throw EBaseException(this, "Perform", "документ пуст (\"ХМЛДокумент\")");
  std::string alias;
  if (params->CheckValue("Слой"))
    if (Ptr<ILayer> given = params->AsItf<ILayer>("Слой")) {
      // Only the alias leaves this block: it goes into the file name and into the search for a
      // post-processing handler. If the layer cannot be created again, the alias of the given one
      // serves.
      Ptr<TLayersManager> manager = FindLayersManager();
      Ptr<ILayer> again;
      if (manager) manager->CreateLayer(Variant(given->GetAlias()), again);
      if (again) again->Open(nullptr, true);
      alias = again ? again->GetAlias() : given->GetAlias();
    }
  TFtpSettings s;
  Ptr<ILayer> settings = FtpFindSetting(kFtpDefaultSetting, s);
  if (!settings) throw EBaseException(this, "Perform", "Не заданы настройки FTP-сервера QuillFTP");
  const std::string stem = FtpTodayStem(s);
  // The upload step builds this name independently, so the two expressions must change together.
  // Stem "obmen" and alias "Roads" give "obmen-Roads.xml".
  std::string file = s.LocalOut + stem + "-" + alias + ".xml";

  // Name of the controller to run on the saved file, looked up by setting and layer alias
  // together; without a matching record it stays empty and nothing runs.
  std::string handler;
  {
    Ptr<ILayer> post = FtpOpenLayer(kFtpPostProcessingLayerAlias);
    TStaticSet* data = post->GetData();
    if (data && data->Active() &&
        data->Locate("НаименованиеНастроекСервера;НазваниеСлоя", std::vector<Variant>{Variant(kFtpDefaultSetting), Variant(alias)}))
      handler = FtpText(*data, "ОбработчикХМЛПослеВыгрузки");
  }

  // Shows a modal window for extra parameters and reads a code from its model. A non-empty code
  // takes the place of the dash and alias: stem "obmen" and code "_7" give "obmen_7.xml".
  if (s.AskExtra == 1) {
    Ptr<IParamValues> create = NewParams({{"ИмяИнтерфейса", Variant(kFtpExtraParamsInterfaceName)}});
    CreateController("Платформа.Интерфейсы.СоздатьИнтерфейсПоИмени")->Perform(create.get());
    const Variant view = create->CheckValue("Представление") ? create->Get_Value("Представление") : Variant();
    Ptr<IParamValues> show = NewParams(
        {{"ЗаголовокФормы", Variant("Ссылки на документ")},
         {"ИмяФормы", Variant("Платформа.Интерфейсы.ИнтерфейсМодальногоОкна")},
         {"ОбъектПредставления", view},
         {"СписокАспектов", Variant("Платформа.Интерфейсы.МодальнаяФорма.Аспекты.ФинализироватьСвязьПриЗакрытии,"
                                    "Платформа.Интерфейсы.МодальнаяФорма.Аспекты.ОбновитьИнтерфейсПриОткрытии")}});
    CreateController("Платформа.Интерфейсы.МодальнаяФорма.ПоказатьПредставление")->Perform(show.get());
    // Passes on how the window was closed, or 0 when the window reported nothing.
    params->SetAsInteger(kResultParam, show->CheckValue("МодальныйРезультат") ? show->AsInteger("МодальныйРезультат") : 0);
    std::string code;
    try {
      Ptr<IParamValues> get = NewParams({{"Маршрут", Variant("Модель")}, {"ИсходныйОбъект", view}});
      CreateController(kGetObjectControllerName)->Perform(get.get());
      Ptr<ILayer> model = get->AsItf<ILayer>("Значение");
      TStaticSet* data = model ? model->GetData() : nullptr;
      if (data && data->Active() && !data->IsEmpty()) code = FtpText(*data, "КодПараметра");
    } catch (const std::exception& e) {
      // Unreadable extra parameters do not stop the export: the view is finalized, errors of that
      // cleanup are swallowed, and the file keeps the name built from the alias.
      LogEvent(std::string("дополнительные параметры выгрузки не прочитаны: ") + e.what(), llDebug);
      try {
        CreateController(kFinalizeObjectControllerName)->Perform(NewParams({{"Объект", view}}).get());
      } catch (...) {
      }
      code.clear();
    }
    if (!code.empty()) {
      file = s.LocalOut + stem + code + ".xml";
      // Relies on the settings layer still standing on the record found at the start. The bare
      // file name is stored and committed, and the upload step reads it back from there.
      TStaticSet* data = settings->GetData();
      data->Edit();
      data->FieldByName("ТекущийФайлВыгрузки")->SetValue(Variant(stem + code + ".xml"));
      data->Post();
      settings->Commit(true);
    }
  }

  Ptr<IXmlDocument> set = WrapInDocumentSet(doc);
  std::string text;
  // On success this replaces the set with a new document that carries the windows-1251
  // declaration; on failure the set stays in place, so the save below still has a document to
  // write. The text form is not used.
  FormatXMLDocument(set, text);
  set->Save(file);

  // Runs after the save, because the handler receives only the path and needs the file to exist.
  if (!handler.empty())
    CreateController(handler)->Perform(NewParams({{"ЛокальныйПутьФайла", Variant(file)}}).get());
}

void TUploadFileToServerFTP::Perform(IParamValues* params) {
  const std::string alias = FtpAliasOf(params);
  TFtpSettings s;
  // Without a settings record the upload ends silently, with no message shown.
  if (!FtpFindSetting(kFtpDefaultSetting, s)) return;
  const std::string stem = FtpTodayStem(s);
  std::string local = s.LocalOut + stem + "-" + alias + ".xml";
  std::string remote = s.RemoteOut + stem + "-" + alias + ".xml";
  // The stored name already includes its extension and replaces the whole name built from stem and
  // alias, on the local and the remote side alike.
  if (s.AskExtra == 1 && !s.CurrentFile.empty()) {
    local = s.LocalOut + s.CurrentFile;
    remote = s.RemoteOut + s.CurrentFile;
  }
  bool ok = false;
  std::string response;
  try {
    // The constructor raises on an unusable host or port. The catch below turns that into the
    // response text, so the user gets the same kind of message as for a failed transfer.
    TFtpConnection ftp(s.Host, s.Port, s.User, s.Password);
    ok = ftp.Put(local, remote);
    response = ftp.LastResponse();
  } catch (const std::exception& e) {
    response = e.what();
  }
  // Success is a transfer that succeeded, nothing else.
  if (ok)
    ShowMessage("Файл закачали на сервер");
  else
    ShowMessage("Ошибка при закачке файла \r\n" + response);
}

void TDownloadFileServerFTP::Perform(IParamValues* params) {
  const std::string name = params && params->CheckValue("НаименованиеНастроек")
                               ? params->AsString("НаименованиеНастроек")
                               : std::string(kFtpDefaultSetting);
  TFtpSettings s;
  if (!FtpFindSetting(name, s)) return;
  if (s.WholeFolder == 1) return;
  std::string result;
  int status = 0;
  auto line = [&](const std::string& text) { result += text + "\n\r"; };
  std::unique_ptr<TFtpConnection> ftp;
  try {
    // Construction only checks the address and prepares the handle; the server is first contacted
    // by List, so the catch below reports unusable settings.
    ftp = std::make_unique<TFtpConnection>(s.Host, s.Port, s.User, s.Password);
  } catch (const std::exception& e) {
    params->SetAsString(kResultParam, std::string("Не удалось подключиться к FTP-серверу: ") + e.what());
    params->SetAsInteger("Статус", 0);
    return;
  }
  // Empties the input folder before anything is listed or fetched, so files from earlier runs go
  // even when this run brings none. Subfolders stay, and for a symbolic link the link is removed,
  // not its target.
  if (s.DeleteLocal == 1 && !s.LocalIn.empty()) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(s.LocalIn), ec)) {
      std::error_code fe;
      if (entry.is_regular_file(fe) || entry.is_symlink(fe)) fs::remove(entry.path(), fe);
    }
  }
  for (const std::string& folder : Split(s.RemoteIn, ',', false, true)) {
    // List treats an empty pattern as "everything", so it is caught here and nothing is
    // downloaded.
    if (s.Pattern.empty()) break;
    std::vector<std::string> names;
    // A failed listing and a listing without matches are reported by the same line, and the next
    // folder is still tried.
    if (!ftp->List(folder, s.Pattern, names) || names.empty()) {
      // The folder's line; what the earlier folders fetched stays.
      line(kFtpNotFoundOnServer);
      continue;
    }
    bool first = true;
    for (const std::string& listed : names) {
      // The name comes from the server and is about to become part of a local path. A refused name
      // is reported and skipped without changing the status.
      if (!FtpSafeFileName(listed)) {
        line("Пропущен файл с недопустимым именем \"" + listed + "\"");
        continue;
      }
      const std::string local = (fs::path(s.LocalIn.empty() ? std::string(".") : s.LocalIn) / listed).string();
      const std::string localShown = s.LocalIn + listed;
      const bool ok = ftp->Get(folder + listed, local);
      if (ok) {
        line("Файл " + localShown + " успешно закачан");
        // Reached only after the whole file is in place locally. The answer is ignored, so a
        // failed deletion affects neither the report nor the status.
        if (s.DeleteRemote == 1) ftp->Delete(folder + listed);
        if (first) status = 1;
      } else {
        line("Не удалось скачать файл " + folder + listed);
        // A failure after a success lowers the status from 1 to 2, and further failures keep it at
        // 2; a failure with no success recorded leaves 0.
        status = (status == 1 || status == 2) ? 2 : 0;
      }
      first = false;
    }
  }
  params->SetAsString(kResultParam, result);
  params->SetAsInteger("Статус", status);
}

void TGetNamesFilesToImportFTP::Perform(IParamValues* params) {
  // Looks only at the local folder of the default setting, so the download has to run first. With
  // no setting or no folder the list stays empty.
  TFtpSettings s;
  std::string folder;
  if (FtpFindSetting(kFtpDefaultSetting, s)) folder = s.LocalIn;
  std::vector<std::string> files;
  std::error_code ec;
  if (!folder.empty())
    for (const auto& entry : fs::directory_iterator(fs::path(folder), ec)) {
      const std::string name = entry.path().filename().string();
      // The length test keeps the subtraction from wrapping around for names shorter than four
      // characters.
      if (name.size() >= 4 && SameText(name.substr(name.size() - 4), ".xml")) files.push_back(folder + name);
    }
  // Directory iteration has no defined order, so sorting makes the import order repeatable. Names
  // that differ only in a date such as 2024-03-05 then come oldest first.
  std::sort(files.begin(), files.end());
  params->SetAsString("ФайлыДляЗагрузки", Join(files, ","));
}

}  // namespace vt
