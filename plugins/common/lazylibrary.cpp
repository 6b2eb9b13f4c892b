/*
 * Opens a library's files on first use and fills its table with symbol addresses, once per
 * process. The outcome is kept in the library's state, so later calls cost one atomic load and a
 * failure is never retried. Threads racing on the first use wait at one lock, then find the state
 * settled.
 */
#include "plugins/common/lazylibrary.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zvplug {

namespace {

enum State { kUntried = 0, kLoaded = 1, kFailed = 2 };

// First uses are rare and short, so one lock serves every library.
pthread_mutex_t first_use = PTHREAD_MUTEX_INITIALIZER;

bool fail(LazyLibrary& library, const LoadFailure& failure) {
  library.explain(failure, library.failure, sizeof library.failure);
  return false;
}

constexpr std::size_t kMostFiles = 8;

// handles receives one per file, then nullptr; last the name of the last.
bool openAll(LazyLibrary& library, void** handles, const char** last) {
  std::size_t i = 0;
  for (; library.files[i] != nullptr && i < kMostFiles; ++i) {
    // Clears an older error, so that the text read after a failure belongs to this dlopen.
    dlerror();
    handles[i] = dlopen(library.files[i], RTLD_NOW | RTLD_LOCAL);
    if (handles[i] == nullptr) return fail(library, {library.files[i], nullptr, dlerror()});
    *last = library.files[i];
  }
  handles[i] = nullptr;
  if (library.files[i] != nullptr) {
    return fail(library, {library.files[i], nullptr, "more files than a lazy library opens"});
  }
  return i > 0;
}

// The first file in list order that has the symbol wins.
void* lookUp(void* const* handles, const char* symbol) {
  for (std::size_t i = 0; handles[i] != nullptr; ++i) {
    if (void* address = dlsym(handles[i], symbol)) return address;
  }
  return nullptr;
}

bool load(LazyLibrary& library) {
  void* handles[kMostFiles + 1];
  const char* last = nullptr;
  if (!openAll(library, handles, &last)) return false;
  auto* table = static_cast<unsigned char*>(library.table);
  for (std::size_t i = 0; library.symbols[i] != nullptr; ++i) {
    void* address = lookUp(handles, library.symbols[i]);
    if (address == nullptr) {
      // No half-filled table for a caller to trip over.
      std::memset(table, 0, i * sizeof address);
      return fail(library, {last, library.symbols[i], nullptr});
    }
    // Slot i belongs to symbols[i], so the table needs pointer-sized slots in the order of the
    // names.
    std::memcpy(table + i * sizeof address, &address, sizeof address);
  }
  // Runs with the lock held and before the state is published, so it must not call loadLibrary for
  // an untried library.
  if (library.ready != nullptr) library.ready();
  return true;
}

}  // namespace

bool loadLibrary(LazyLibrary& library) noexcept {
  // Pairs with the release store below: whoever reads kLoaded here also sees the filled table.
  int state = library.state.load(std::memory_order_acquire);
  if (state != kUntried) return state == kLoaded;
  // Loading may change errno, and a caller in the middle of its own work should not notice a first
  // use.
  const int kept_errno = errno;
  pthread_mutex_lock(&first_use);
  state = library.state.load(std::memory_order_relaxed);
  if (state == kUntried) {
    state = load(library) ? kLoaded : kFailed;
    library.state.store(state, std::memory_order_release);
  }
  pthread_mutex_unlock(&first_use);
  errno = kept_errno;
  return state == kLoaded;
}

void explainPlainly(const LoadFailure& failure, char* text, std::size_t size) noexcept {
  if (failure.symbol != nullptr) {
    std::snprintf(text, size, "%s lacks %s", failure.file, failure.symbol);
  } else {
    std::snprintf(text, size, "%s cannot be loaded: %s", failure.file,
                  failure.reason != nullptr ? failure.reason : "unknown reason");
  }
}

}  // namespace zvplug
