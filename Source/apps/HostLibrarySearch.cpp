// The embedded database engine finds its ICU libraries by asking the
// dynamic loader, one after the other, for every file name an ICU release may
// have had, from the oldest on: some 460 requests before it reaches the one
// installed. Each name the loader does not know costs it a whole search, with
// its cache mapped and unmapped again, and those searches were the larger
// part of a short command's start. The program answers such names itself: a name of an ICU
// library that neither the loader's cache lists nor any folder the loader
// searches holds fails at once, as the search would have. Every other name
// goes to the loader unchanged.

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

using LoaderOpenFn = void* (*)(const char*, int) noexcept;

LoaderOpenFn LoaderOpen() {
  static const auto open = reinterpret_cast<LoaderOpenFn>(dlsym(RTLD_NEXT, "dlopen"));
  return open;
}

constexpr std::string_view kIcuPrefix = "libicu";

bool IsIcuLibraryName(const char* file) {
  if (!file || std::strchr(file, '/')) return false;
  return std::strncmp(file, "libicuuc.so.", 12) == 0 || std::strncmp(file, "libicui18n.so.", 14) == 0;
}

// The ICU library names the loader can find: those its cache lists and those
// in the folders it searches. Unknown (every name passes) when the cache
// cannot be read.
class IcuLibraries {
 public:
  bool Known() const { return known_; }
  bool Has(const std::string& name) const { return names_.count(name) != 0; }

  IcuLibraries() {
    known_ = ReadCache();
    if (known_) ReadSearchFolders();
  }

 private:
  void Add(std::string_view name) {
    if (name.substr(0, kIcuPrefix.size()) == kIcuPrefix) names_.emplace(name);
  }

  // Every text of the cache, a library's name or its path, counts by its last part.
  bool ReadCache() {
    int fd = ::open("/etc/ld.so.cache", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string data;
    char buf[16384];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) data.append(buf, size_t(n));
    ::close(fd);
    if (n < 0 || data.empty()) return false;
    std::string_view all(data);
    for (size_t at = 0; at < all.size();) {
      size_t end = all.find('\0', at);
      if (end == std::string_view::npos) end = all.size();
      std::string_view text = all.substr(at, end - at);
      if (size_t slash = text.rfind('/'); slash != std::string_view::npos) text.remove_prefix(slash + 1);
      Add(text);
      at = end + 1;
    }
    return true;
  }

  // The folders the loader searches for this program (its own, the
  // environment's and the system's).
  void ReadSearchFolders() {
    void* self = LoaderOpen()(nullptr, RTLD_LAZY);
    Dl_serinfo size{};
    if (!self || dlinfo(self, RTLD_DI_SERINFOSIZE, &size) != 0) {
      known_ = false;
      return;
    }
    std::vector<char> space(size.dls_size);
    auto* info = reinterpret_cast<Dl_serinfo*>(space.data());
    info->dls_size = size.dls_size;
    info->dls_cnt = size.dls_cnt;
    if (dlinfo(self, RTLD_DI_SERINFO, info) != 0) {
      known_ = false;
      return;
    }
    for (unsigned i = 0; i < info->dls_cnt; ++i) {
      DIR* dir = ::opendir(info->dls_serpath[i].dls_name);
      if (!dir) continue;
      while (dirent* entry = ::readdir(dir)) Add(entry->d_name);
      ::closedir(dir);
    }
  }

  bool known_ = false;
  std::unordered_set<std::string> names_;
};

const IcuLibraries& Icu() {
  static const IcuLibraries libraries;
  return libraries;
}

}  // namespace

// Every library the program loads passes here. The loader's own function
// comes next in the search order; the call to it is the last thing done, so
// that the loader still sees who asked (it searches that library's folders).
extern "C" void* dlopen(const char* file, int mode) noexcept {
  const LoaderOpenFn loaderOpen = LoaderOpen();
  if (IsIcuLibraryName(file)) {
    const IcuLibraries& icu = Icu();
    char path[256];
    if (icu.Known() && !icu.Has(file) &&
        std::snprintf(path, sizeof path, "/dev/null/%s", file) < static_cast<int>(sizeof path))
      return loaderOpen(path, mode);  // fails without a search, with the loader's message for dlerror
  }
  return loaderOpen(file, mode);
}
