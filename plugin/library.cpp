// Library access: the only place the host reaches the dynamic loader.
#include "plugin/library.h"

#include "plugin/traces.h"
#include "runtime/platform.h"

void* zvOpenLibrary(const char* path) {
  if (path == nullptr || *path == '\0') return nullptr;
  traceLibraryOpening(path);
  void* library = platformOpenLibrary(path);
  if (library == nullptr) {
    // Fetched right after the failed call, before another loader call can replace the loader's
    // last error.
    const PlatformLibraryError error = platformLastLibraryError();
    traceLibraryNotOpened(error.code, error.text);
  }
  return library;
}

void* zvGetSymbolAddress(void* library, const char* symbol) {
  if (library == nullptr || symbol == nullptr || *symbol == '\0') return nullptr;
  void* address = platformLibrarySymbol(library, symbol);
  // A null address counts as not found, and the trace is the only place where the reason appears;
  // callers just get null.
  if (address == nullptr) traceSymbolNotFound(symbol, platformLastLibraryError().text);
  return address;
}

void zvCloseLibrary(void* library) {
  if (library != nullptr) platformCloseLibrary(library);
}

// The name is ignored, so equal names do not lead to a shared mutex. The handle is a cast
// PlatformMutex pointer, to be closed through zvCloseMutex, which casts it back.
zvMutex* zvCreateMutex(const char* /*name*/) {
  return reinterpret_cast<zvMutex*>(platformCreateMutex());
}

void zvCloseMutex(zvMutex* mutex) {
  if (mutex != nullptr) platformCloseMutex(reinterpret_cast<PlatformMutex*>(mutex));
}
