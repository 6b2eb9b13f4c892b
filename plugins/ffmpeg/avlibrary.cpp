#include "plugins/ffmpeg/avlibrary.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cstdio>

namespace zvav {

namespace {

#define ZV_AV_TEXT(x) #x
#define ZV_AV_SONAME(name, major) "lib" name ".so." ZV_AV_TEXT(major)

// The versions the headers describe: a library of another major version
// lays its structures out differently, so it is not looked for.
struct Soname {
  const char* util = ZV_AV_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR);
  const char* codec = ZV_AV_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR);
  const char* format = ZV_AV_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR);
};

#undef ZV_AV_SONAME
#undef ZV_AV_TEXT

// The open libraries, kept for the rest of the run as linked ones would be.
struct Handles {
  void* util = nullptr;
  void* codec = nullptr;
  void* format = nullptr;
};

Library table;
bool loaded = false;
char failure[256] = "";
pthread_once_t load_once = PTHREAD_ONCE_INIT;

bool openAll(Handles& handles) {
  const Soname names;
  const struct {
    const char* soname;
    void** handle;
  } libraries[] = {{names.util, &handles.util},
                   {names.codec, &handles.codec},
                   {names.format, &handles.format}};
  for (const auto& library : libraries) {
    *library.handle = dlopen(library.soname, RTLD_NOW | RTLD_LOCAL);
    if (*library.handle == nullptr) {
      const char* reason = dlerror();
      std::snprintf(failure, sizeof failure, "FFmpeg's %s cannot be loaded: %s", library.soname,
                    reason != nullptr ? reason : "unknown reason");
      return false;
    }
  }
  return true;
}

bool lookUpAll(const Handles& handles) {
  bool found = true;
#define ZV_AV_LOOKUP(library, name)                                                    \
  table.name = reinterpret_cast<decltype(&::name)>(dlsym(handles.library, #name));    \
  if (table.name == nullptr && found) {                                                \
    std::snprintf(failure, sizeof failure, "FFmpeg's libraries lack %s", #name);      \
    found = false;                                                                     \
  }
  ZV_AV_FUNCTIONS(ZV_AV_LOOKUP)
#undef ZV_AV_LOOKUP
  return found;
}

void load() {
  Handles handles;
  if (!openAll(handles) || !lookUpAll(handles)) return;
  // The libraries' own messages would go to the user's terminal in the
  // middle of the player's; the plugin reports failures itself.
  table.av_log_set_level(AV_LOG_QUIET);
  loaded = true;
}

}  // namespace

const Library* library() noexcept {
  pthread_once(&load_once, load);
  return loaded ? &table : nullptr;
}

const char* loadFailure() noexcept { return failure; }

}  // namespace zvav
