/*
 * Packs the files of three fixed subfolders into one byte stream kept in a BLOB field, and unpacks
 * such a stream into a folder. The stream starts with a signature and a zero word; each file then
 * adds a marker, the length of its name, the name in windows-1251 with a closing zero byte, its
 * size and its bytes. Packing goes through a temporary file that is created with the first packed
 * file, while unpacking works on bytes already in memory. Both controllers take the data set from
 * "Слой" and use its current record.
 */
#include "lib/admin/KelvFileArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "lib/foundation/FileUtils.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/HostEnvironment.h"
#include "platform/text/Text.h"

namespace vt {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUnpacker = "TUnpackUpdaterFilesFromBlob";
constexpr const char* kPacker = "TPackUpdaterFilesToBlob";
// Each of these names also opens the stored names of its files, so unpacking builds the same
// subfolders again.
const char* const kPackedFolders[] = {"Kelv_OCX", "Шаблоны", "Файлы_Кельв"};

// Writes the lowest byte first on any machine: 0x01020304 becomes 04 03 02 01. TBlobReader::U32
// reads it back.
void putU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Writes all the bytes or raises.
void writeAll(int fd, const char* data, std::size_t size, const std::string& fileName) {
  // One write may take only part of the data, so the loop moves on by what was accepted. An
  // interrupted call is repeated; a result of zero counts as failure, or the loop might never end.
  while (size > 0) {
    const ssize_t w = ::write(fd, data, size);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) throw Exception("Не удалось записать файл " + fileName);
    data += w;
    size -= static_cast<std::size_t>(w);
  }
}

// Repeats only interrupted reads. Zero still means the end of the file and a negative result an
// error, so the caller has to tell them apart.
ssize_t readSome(int fd, char* data, std::size_t size) {
  for (;;) {
    const ssize_t r = ::read(fd, data, size);
    if (r < 0 && errno == EINTR) continue;
    return r;
  }
}

// Owns one file descriptor and closes it on every way out. Copying is forbidden because two owners
// would close the same number twice; a negative value means there is nothing to close.
class TFd {
 public:
  explicit TFd(int fd = -1) : fd_(fd) {}
  ~TFd() { Close(); }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    // Without this reset, the destructor would close the number again after an explicit Close,
    // when it may already belong to another file.
    fd_ = -1;
  }

 private:
  int fd_;
};

// The stream over the bytes of a BLOB: every read gets exactly what it asks
// for, or the unpacker's error.
class TBlobReader {
 public:
  explicit TBlobReader(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Left() const { return bytes_.size() - pos_; }
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  // The length is 64 bits wide, so a 32-bit length plus one cannot wrap before the check. The
  // result is a view into the BLOB, not a copy, so those bytes must outlive it.
  std::string_view Take(std::uint64_t n) {
    if (n > Left()) throw Exception(std::string(kUnpacker) + ": неожиданное завершение потока данных");
    std::string_view r = bytes_.substr(pos_, static_cast<std::size_t>(n));
    pos_ += static_cast<std::size_t>(n);
    return r;
  }
  std::uint32_t U32() {
    std::string_view b = Take(4);
    std::uint32_t v = 0;
    // Goes from the last byte to the first, so 04 03 02 01 gives 0x01020304.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[static_cast<std::size_t>(i)]);
    return v;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

std::string withSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

TStaticSet* layerData(IParamValues* params) {
  Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value("Слой"), "ILayer");
  TStaticSet* data = layer ? layer->GetData() : nullptr;
  if (!data) throw Exception("у слоя нет набора данных");
  return data;
}

// A missing or blank "ИмяПоля" selects the default archive field.
std::string fieldName(IParamValues* params) {
  if (ParamPresent(params, "ИмяПоля")) {
    const std::string n = params->Get_Value("ИмяПоля").AsString();
    if (!Trim(n).empty()) return n;
  }
  return kArchiveFieldDefault;
}

}  // namespace

// The result ends in a slash, so callers can append a file name directly. When the system names no
// temporary folder, /tmp is used.
std::string SystemTempDir() {
  std::error_code ec;
  fs::path t = fs::temp_directory_path(ec);
  if (ec) t = "/tmp";
  return withSlash(t.string());
}

int CreateTempFile(const std::string& prefix, std::string& fileName) {
  std::string pattern = SystemTempDir() + prefix + "XXXXXX";
  // mkstemp writes the final name over the X characters, so it needs a writable buffer with a
  // closing zero. The caller becomes the owner of both the open descriptor and the file.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  const int fd = ::mkstemp(buf.data());
  if (fd < 0) throw Exception("Не удалось создать временный файл " + pattern);
  fileName.assign(buf.data());
  return fd;
}

void PutFileToCombinedFile(const std::string& fileName, const std::string& baseFolder, int& handle,
                           std::string& tempName) {
  // A negative handle means that no stream has been started: the first call creates the file and
  // its header, and later calls append. The caller keeps handle and tempName between the calls and
  // cleans up both.
  if (handle < 0) {
    handle = CreateTempFile(kCombinedFilePrefix, tempName);
    std::string header;
    putU32(header, kCombinedFileSignature);
    putU32(header, 0);
    writeAll(handle, header.data(), header.size(), tempName);
  }
  TFd source(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (source.Get() < 0) throw Exception("Не удалось открыть файл " + fileName + " для чтения");
  // Checks the descriptor already opened, so the file tested is the file read; folders and devices
  // are refused.
  struct stat st {};
  if (::fstat(source.Get(), &st) != 0 || !S_ISREG(st.st_mode))
    throw Exception("Не удалось открыть файл " + fileName + " для чтения");
  // The name counts from the folder that holds the base folder.
  std::string relative = fs::path(fileName).lexically_relative(fs::path(baseFolder).parent_path()).generic_string();
  // For the base folder "/d/Шаблоны" the file "/d/Шаблоны/a/b.txt" has become "Шаблоны/a/b.txt"
  // and is stored as "Шаблоны\a\b.txt".
  for (char& c : relative)
    if (c == '/') c = '\\';
  std::string ansi;
  if (relative.empty() || !Utf8ToCp1251(relative, ansi) || ansi.find('\0') != std::string::npos)
    throw Exception("Имя файла " + fileName + " не записывается в кодировке windows-1251");
  std::string entry;
  putU32(entry, kCombinedEntryMarker);
  // The length leaves out the closing zero: "A\b.txt" is stored with length 7 but takes 8 bytes,
  // and the unpacker reads one byte more than the length for this reason.
  putU32(entry, static_cast<std::uint32_t>(ansi.size()));
  entry += ansi;
  entry.push_back('\0');
  const std::uint32_t size = static_cast<std::uint32_t>(static_cast<std::uint64_t>(st.st_size) & 0xFFFFFFFFu);
  putU32(entry, size);
  writeAll(handle, entry.data(), entry.size(), tempName);
  std::vector<char> chunk(kPackChunk);
  std::uint64_t total = 0;
  // The size already stands in the stream, so the bytes that follow must match it. A file that
  // ends early raises, and so does a read that goes past the size; an empty file skips the loop.
  while (total < size) {
    const ssize_t r = readSome(source.Get(), chunk.data(), chunk.size());
    if (r <= 0) throw Exception("Ошибка при чтении файла " + relative);
    total += static_cast<std::uint64_t>(r);
    if (total > size) throw Exception("Ошибка при чтении файла " + relative);
    writeAll(handle, chunk.data(), static_cast<std::size_t>(r), tempName);
  }
}

// Tries "LayersKelvUnpack" first, then the same name with 000, 001 and so on, until a folder is
// really created by this call.
std::string CreateTemporaryDir() {
  const std::string t = SystemTempDir();
  std::string candidate = t + "LayersKelvUnpack";
  for (int counter = 0;; ++counter) {
    std::error_code ec;
    // Looks at the name itself without following links, so a link that leads nowhere also counts
    // as taken.
    if (!fs::exists(fs::symlink_status(fs::path(candidate), ec))) {
      // A false result without an error means that somebody else made the folder in the meantime,
      // so the next name is tried.
      if (fs::create_directory(fs::path(candidate), ec) && !ec) return candidate;
      if (ec && !fs::exists(fs::symlink_status(fs::path(candidate))))
        throw Exception("Не удалось создать временную директорию " + candidate);
    }
    if (counter > 99999) throw Exception("Не удалось создать временную директорию " + candidate);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%03d", counter);
    candidate = t + "LayersKelvUnpack" + buf;
  }
}

// Files are written as their entries are met, so an error in a later entry leaves the earlier
// files in the target folder.
void UnpackCombinedFile(std::string_view bytes, const std::string& target,
                        const std::function<void(const std::string& path, std::size_t size)>& onChunk) {
  if (bytes.size() < 4) throw Exception(std::string(kUnpacker) + ": Передан пустой BLOB");
  TBlobReader in(bytes);
  if (in.U32() != kCombinedFileSignature)
    throw Exception(std::string(kUnpacker) + ": Переданы данные в неизвестном формате");
  // Skips the second header word, which the packer writes as zero; its value is not looked at.
  in.Take(4);
  const std::string root = withSlash(target);
  while (!in.AtEnd()) {
    if (in.U32() != kCombinedEntryMarker)
      throw Exception(std::string(kUnpacker) +
                      ": массив данных повреждён или используется устаревший распаковщик, встретился неизвестный "
                      "блок данных");
    const std::uint32_t n = in.U32();
    if (n == 0) throw Exception("Отсутствует имя файла");
    std::string_view raw = in.Take(static_cast<std::uint64_t>(n) + 1);
    raw = raw.substr(0, raw.find('\0'));
    std::string name;
    const bool readable = Cp1251ToUtf8(raw, name);
    if (!readable) name.assign(raw);
    // This copy serves only the error message: control characters, and high bytes that could not
    // be converted, are shown as question marks.
    std::string shown = name;
    for (char& c : shown)
      if (static_cast<unsigned char>(c) < 0x20 || (!readable && static_cast<unsigned char>(c) >= 0x80)) c = '?';
    // The name stays below the target: nothing of an entry that would
    // leave it is written.
    bool control = false;
    for (char c : name) control = control || static_cast<unsigned char>(c) < 0x20;
    if (!readable || name.empty() || control || !IsSafeRegistryName(name))
      throw Exception(std::string(kUnpacker) + ": недопустимое имя файла в архиве: " + shown);
    std::string relative = name;
    for (char& c : relative)
      if (c == '\\') c = '/';
    const std::string path = root + relative;
    const auto createError = [&] {
      return Exception(std::string(kUnpacker) + ": Не удалось создать файл " + path +
                       "\r\nВозможно отсутствуют права на запись");
    };
    const fs::path parent = fs::path(path).parent_path();
    // A failure to create the folders is not tested here, because opening the file then fails and
    // reports it.
    std::error_code ec;
    if (!parent.empty()) fs::create_directories(parent, ec);
    // An existing file is emptied and written anew, so of two entries with the same name the later
    // one remains.
    TFd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (out.Get() < 0) throw createError();
    std::uint64_t left = in.U32();
    while (left > 0) {
      const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(left, kUnpackChunk));
      std::string_view chunk = in.Take(part);
      writeAll(out.Get(), chunk.data(), chunk.size(), path);
      if (onChunk) onChunk(path, chunk.size());
      left -= part;
    }
  }
}

void TPackUpdaterFilesToBlob::Perform(IParamValues* params) {
  CheckRequiredParams(kPacker, params, {"Слой", "Директория"});
  TStaticSet* data = layerData(params);
  std::string root = params->Get_Value("Директория").AsString();
  if (root.empty() || root.back() != '/') root += '/';
  TField* field = data->FieldByName(fieldName(params));
  if (field->DataType() != TFieldType::ftBlob)
    throw Exception(std::string(kPacker) + ": требуется BLOB-поле, " + field->FieldName() + ": " + field->ClassName());
  int handle = -1;
  std::string temp;
  // Can run in any state: the handle may be closed or never opened, and the temporary file may not
  // exist. It leaves temp set, which is needed further down.
  const auto dropTemp = [&] {
    if (handle >= 0) ::close(handle);
    handle = -1;
    if (!temp.empty()) {
      std::error_code ec;
      fs::remove(fs::path(temp), ec);
    }
  };
  std::string content;
  try {
    for (const char* sub : kPackedFolders) {
      const std::string base = root + sub;
      auto it = Make<TFilesIterator>(base, true);
      while (it->HasNext()) PutFileToCombinedFile(it->Next().AsString(), base, handle, temp);
      it->Finalize();
    }
    // The stream is closed before it is read back, and the handle is reset so that dropTemp does
    // not close it a second time.
    if (handle >= 0) {
      ::close(handle);
      handle = -1;
      if (!ReadWholeFile(temp, content)) throw Exception("Не удалось открыть файл " + temp + " для чтения");
    }
  } catch (...) {
    dropTemp();
    throw;
  }
  dropTemp();
  // A temporary name exists only if at least one file was packed. Without files a filled field is
  // cleared, and a field that is already null leaves the record untouched.
  const bool packed = !temp.empty();
  if (!packed && field->IsNull()) return;
  // A record the caller left browsing is edited here and posted.
  const bool edit = data->State() == TDataSetState::dsBrowse;
  if (edit) data->Edit();
  if (packed)
    field->SetValue(Variant(std::move(content)));
  else
    field->Clear();
  if (edit) data->Post();
}

void TUnpackUpdaterFilesFromBlob::Perform(IParamValues* params) {
  CheckRequiredParams(kUnpacker, params, {"Слой"});
  TStaticSet* data = layerData(params);
  TField* field = data->FieldByName(fieldName(params));
  if (data->IsEmpty() || field->IsNull()) return;
  if (field->DataType() != TFieldType::ftBlob)
    throw Exception(std::string(kUnpacker) + ": требуется BLOB-поле, " + field->FieldName() + ": " +
                    field->ClassName());
  const Variant value = field->Value();
  const std::string bytes = value.IsString() ? value.StringRef() : value.AsString();
  if (bytes.empty()) return;
  std::string target = ParamPresent(params, "Директория") ? params->Get_Value("Директория").AsString() : "";
  // Without a target a temporary folder is made and its path goes into the bag, which is how the
  // macro import learns where the files are. It is stored before unpacking, so the caller has it
  // even if unpacking raises.
  if (Trim(target).empty()) {
    target = CreateTemporaryDir();
    params->Set_Value("Директория", Variant(target));
  }
  UnpackCombinedFile(bytes, target);
}

void InitModule_KelvFileArchive() {
  // The macro import creates the unpacker by this name, so the registration has to come before an
  // import meets an archive record.
  RegisterController(kUnpackArchiveController, Make<TUnpackUpdaterFilesFromBlob>());
  RegisterController(kPackArchiveController, Make<TPackUpdaterFilesToBlob>());
}

}  // namespace vt
