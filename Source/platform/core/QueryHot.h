#pragma once
// Interface query for paths run over and over (a script's run, a script
// controller's call): a cross cast that fails searches the object's whole
// hierarchy. Where U lies in an object of a class, or that it has none, is
// found by one run-time cast per class and thread and taken from there: the
// layout of a complete object is fixed by its class, and every interface
// shares the object's one IInterface.

#include <cstddef>
#include <typeinfo>

#include "platform/core/Interface.h"

namespace vt {

template <class U>
U* QueryHot(IInterface* p) noexcept {
  if (!p) return nullptr;
  struct Known {
    const std::type_info* Class = nullptr;
    std::ptrdiff_t Offset = 0;
    bool Has = false;
  };
  thread_local Known known[4];
  thread_local unsigned next = 0;
  const std::type_info* type = &typeid(*p);
  for (const Known& k : known)
    if (k.Class == type)
      return k.Has ? static_cast<U*>(static_cast<void*>(reinterpret_cast<char*>(p) + k.Offset)) : nullptr;
  U* u = dynamic_cast<U*>(p);
  const std::ptrdiff_t offset = u ? reinterpret_cast<char*>(static_cast<void*>(u)) - reinterpret_cast<char*>(p) : 0;
  known[next++ % 4] = Known{type, offset, u != nullptr};
  return u;
}

}  // namespace vt
