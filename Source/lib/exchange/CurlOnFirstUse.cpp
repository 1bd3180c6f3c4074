// libcurl loaded when it is first called. The FTP transport is the only
// user of libcurl; linked to the library, every start of the program loaded
// it and the seventeen libraries it stands on (TLS, LDAP, SSH, IDN, ...),
// some 10 ms of processor time, also when no FTP server is ever reached.
// These functions stand for the ones the transport calls: the first call
// loads the library, and each passes its arguments on unchanged. When the
// library cannot be loaded, no session starts (curl_easy_init gives null,
// which the transport reports as an FTP session that did not start) and the
// loader's reason goes to the log.

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <type_traits>
#include <string>

#include "platform/core/Log.h"

namespace {

struct TCurlOnFirstUse {
  decltype(&::curl_global_init) GlobalInit = nullptr;
  decltype(&::curl_easy_init) EasyInit = nullptr;
  decltype(&::curl_easy_cleanup) EasyCleanup = nullptr;
  CURLcode (*EasySetopt)(CURL*, CURLoption, ...) = nullptr;
  decltype(&::curl_easy_perform) EasyPerform = nullptr;
  decltype(&::curl_easy_strerror) EasyStrerror = nullptr;
  decltype(&::curl_easy_escape) EasyEscape = nullptr;
  decltype(&::curl_free) Free = nullptr;
  decltype(&::curl_slist_append) SlistAppend = nullptr;
  decltype(&::curl_slist_free_all) SlistFreeAll = nullptr;
};

const TCurlOnFirstUse& curlLibrary() {
  static const TCurlOnFirstUse library = [] {
    TCurlOnFirstUse l;
    void* handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = ::dlerror();
      vt::LogEvent(std::string("libcurl is not loaded: ") + (why ? why : "unknown reason"), vt::llWarning);
      return l;
    }
    bool whole = true;
    auto take = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(handle, name));
      whole = whole && fn != nullptr;
    };
    take(l.GlobalInit, "curl_global_init");
    take(l.EasyInit, "curl_easy_init");
    take(l.EasyCleanup, "curl_easy_cleanup");
    take(l.EasySetopt, "curl_easy_setopt");
    take(l.EasyPerform, "curl_easy_perform");
    take(l.EasyStrerror, "curl_easy_strerror");
    take(l.EasyEscape, "curl_easy_escape");
    take(l.Free, "curl_free");
    take(l.SlistAppend, "curl_slist_append");
    take(l.SlistFreeAll, "curl_slist_free_all");
    if (!whole) {
      // A library without one of them is not used at all (it stays loaded).
      vt::LogEvent("libcurl is not used: a function the FTP transport calls is missing", vt::llWarning);
      return TCurlOnFirstUse{};
    }
    return l;
  }();
  return library;
}

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
  const auto& l = curlLibrary();
  return l.GlobalInit ? l.GlobalInit(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
  const auto& l = curlLibrary();
  return l.EasyInit ? l.EasyInit() : nullptr;
}

void curl_easy_cleanup(CURL* curl) {
  if (const auto& l = curlLibrary(); l.EasyCleanup) l.EasyCleanup(curl);
}

// The option's number says the type of its value (libcurl's own rule): a
// long, an object pointer, a function pointer, a curl_off_t or a blob.
CURLcode(curl_easy_setopt)(CURL* curl, CURLoption option, ...) {
  const auto& l = curlLibrary();
  if (!l.EasySetopt) return CURLE_FAILED_INIT;
  va_list ap;
  va_start(ap, option);
  CURLcode rc;
  const int kind = static_cast<int>(option);
  if (kind < CURLOPTTYPE_OBJECTPOINT)
    rc = l.EasySetopt(curl, option, va_arg(ap, long));
  else if (kind < CURLOPTTYPE_FUNCTIONPOINT)
    rc = l.EasySetopt(curl, option, va_arg(ap, void*));
  else if (kind < CURLOPTTYPE_OFF_T)
    rc = l.EasySetopt(curl, option, va_arg(ap, void (*)()));
  else if (kind < CURLOPTTYPE_BLOB)
    rc = l.EasySetopt(curl, option, va_arg(ap, curl_off_t));
  else
    rc = l.EasySetopt(curl, option, va_arg(ap, void*));
  va_end(ap);
  return rc;
}

CURLcode curl_easy_perform(CURL* curl) {
  const auto& l = curlLibrary();
  return l.EasyPerform ? l.EasyPerform(curl) : CURLE_FAILED_INIT;
}

const char* curl_easy_strerror(CURLcode code) {
  const auto& l = curlLibrary();
  return l.EasyStrerror ? l.EasyStrerror(code) : "libcurl is not loaded";
}

char* curl_easy_escape(CURL* curl, const char* text, int length) {
  const auto& l = curlLibrary();
  return l.EasyEscape ? l.EasyEscape(curl, text, length) : nullptr;
}

void curl_free(void* p) {
  if (const auto& l = curlLibrary(); l.Free) l.Free(p);
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  const auto& l = curlLibrary();
  return l.SlistAppend ? l.SlistAppend(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
  if (const auto& l = curlLibrary(); l.SlistFreeAll) l.SlistFreeAll(list);
}

}  // extern "C"
