#include "plugins/input_sndfile/vorbisfilelibrary.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>

namespace zvsndin {

namespace {

VorbisFileLibrary library;
bool loaded = false;
pthread_once_t load_once = PTHREAD_ONCE_INIT;

template <typename Function>
bool lookUp(void* handle, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  return function != nullptr;
}

void load() {
  // errno is the callers' to read after a failed open, not the loader's.
  const int kept_errno = errno;
  // Kept for the rest of the run, as a linked library would be.
  void* handle = dlopen("libvorbisfile.so.3", RTLD_NOW | RTLD_LOCAL);
  loaded = handle != nullptr && lookUp(handle, "ov_open_callbacks", library.open_callbacks) &&
           lookUp(handle, "ov_clear", library.clear) &&
           lookUp(handle, "ov_streams", library.streams) &&
           lookUp(handle, "ov_info", library.info) &&
           lookUp(handle, "ov_pcm_total", library.pcm_total) &&
           lookUp(handle, "ov_pcm_tell", library.pcm_tell) &&
           lookUp(handle, "ov_pcm_seek", library.pcm_seek) &&
           lookUp(handle, "ov_read_float", library.read_float);
  errno = kept_errno;
}

}  // namespace

const VorbisFileLibrary* vorbisFile() noexcept {
  pthread_once(&load_once, load);
  return loaded ? &library : nullptr;
}

}  // namespace zvsndin
