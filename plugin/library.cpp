// Library access: the only place the host reaches the dynamic loader.
#include "plugin/library.h"

#include "runtime/diagnostics.h"
#include "runtime/platform.h"

namespace {

// The loader's own text says what a plugin author needs (the missing file,
// the unresolved symbol); the number alone rarely does.
void traceLibraryError(const char* label) {
  const PlatformLibraryError error = platformLastLibraryError();
  zvDebug(10, label, "%s\n", error.text);
}

}  // namespace

void* zvOpenLibrary(const char* path) {
  if (path == nullptr || *path == '\0') return nullptr;
  zvDebug(30, "zvOpenLibrary", "filename = %s\n", path);  // fixed text
  void* library = platformOpenLibrary(path);
  if (library == nullptr) {
    // fixed text
    zvDebug(10, "zvOpenLibrary", "load library error: %ld\n", platformLastLibraryError().code);
    traceLibraryError("zvOpenLibrary");
  }
  return library;
}

void* zvGetSymbolAddress(void* library, const char* symbol) {
  if (library == nullptr || symbol == nullptr || *symbol == '\0') return nullptr;
  void* address = platformLibrarySymbol(library, symbol);
  if (address == nullptr) {
    // fixed text, sic: as designed (a Windows call's name)
    zvDebug(10, "zvGetSymbolAddress", "GetProcAddress of %s failed\n", symbol);
    traceLibraryError("zvGetSymbolAddress");
  }
  return address;
}

void zvCloseLibrary(void* library) {
  if (library != nullptr) platformCloseLibrary(library);
}

zvMutex* zvCreateMutex(const char* /*name*/) {
  return reinterpret_cast<zvMutex*>(platformCreateMutex());
}

void zvCloseMutex(zvMutex* mutex) {
  if (mutex != nullptr) platformCloseMutex(reinterpret_cast<PlatformMutex*>(mutex));
}
