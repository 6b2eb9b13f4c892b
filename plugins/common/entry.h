// Helpers for the entry points a plugin puts in its record. The plugins we
// ship carry no C++ runtime (see plugins/CMakeLists.txt): they are built
// without exceptions, and their objects live in memory from malloc.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

namespace zvplug {

// The plugin's own instance type behind the host's opaque pointer.
template <typename Instance>
Instance& self(void* instance) noexcept {
  return *static_cast<Instance*>(instance);
}

// A new object in memory from malloc, or nullptr when there is none.
template <typename Object, typename... Args>
Object* create(Args&&... args) noexcept {
  static_assert(alignof(Object) <= alignof(std::max_align_t));
  void* memory = std::malloc(sizeof(Object));
  return memory == nullptr ? nullptr : new (memory) Object(std::forward<Args>(args)...);
}

// Ends an object made by create; nullptr is left alone.
template <typename Object>
void destroy(Object* object) noexcept {
  if (object == nullptr) return;
  object->~Object();
  std::free(object);
}

// init_instance and free_instance for an instance type made by create.
template <typename Instance>
void* newInstance(const char* /*host_text*/) noexcept {
  return create<Instance>();
}

template <typename Instance>
int deleteInstance(void* instance) noexcept {
  destroy(static_cast<Instance*>(instance));
  return 1;
}

// set_file_type and get_file_type_index of a plugin with one file type:
// only index 0 is taken, and it is always the current one.
inline int setOnlyFileType(void* /*instance*/, int index) noexcept { return index == 0; }
inline int onlyFileTypeIndex(void* /*instance*/) noexcept { return 0; }

}  // namespace zvplug
