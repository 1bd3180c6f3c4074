#pragma once
// The layer-administration library loaded into a test as the host loads it
// (once per process): its start registers its forms in the class table and
// in the host's modal forms. Tests define VANTOR_LIB_DIR to the folder of
// the built libraries.

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace vt::layertest {

inline void LoadLayersLibrary() {
  static void* handle = [] {
    void* h = dlopen((std::string(VANTOR_LIB_DIR) + "/liblayers.so").c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!h) throw std::runtime_error(std::string("liblayers.so: ") + dlerror());
    auto init = reinterpret_cast<int (*)()>(dlsym(h, "VtLibraryInitialize"));
    if (!init || init() != 0) throw std::runtime_error("liblayers.so: the library's start failed");
    return h;
  }();
  (void)handle;
}

}  // namespace vt::layertest
