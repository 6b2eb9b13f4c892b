// Helpers for the entry points a plugin puts in its record: every entry is
// a C function the host calls directly, so nothing may escape it.
#pragma once

#include <new>
#include <utility>

namespace zvplug {

// Runs body and returns its result, or fallback when it throws: an entry
// point never lets an exception reach the host.
template <typename Result, typename Body>
Result guarded(Result fallback, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    return fallback;
  }
}

// The plugin's own instance type behind the host's opaque pointer.
template <typename Instance>
Instance& self(void* instance) noexcept {
  return *static_cast<Instance*>(instance);
}

// init_instance and free_instance for an instance type made with new.
template <typename Instance>
void* newInstance(const char* /*host_text*/) noexcept {
  return new (std::nothrow) Instance();
}

template <typename Instance>
int deleteInstance(void* instance) noexcept {
  delete static_cast<Instance*>(instance);
  return 1;
}

}  // namespace zvplug
