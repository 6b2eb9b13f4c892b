#include "plugins/flac/flaclibrary.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <cstdio>

namespace zvflac {

namespace {

constexpr const char* kSoname = "libFLAC.so.12";

// Complete once load has succeeded.
FlacLibrary library;
bool loaded = false;
char failure[256] = "";
pthread_once_t load_once = PTHREAD_ONCE_INIT;

template <typename Pointer>
bool lookUp(void* handle, Pointer& pointer, const char* name) {
  pointer = reinterpret_cast<Pointer>(dlsym(handle, name));
  if (pointer != nullptr) return true;
  std::snprintf(failure, sizeof failure, "%s lacks %s", kSoname, name);
  return false;
}

bool lookUpAll(void* handle) {
  const char* const* vendor = nullptr;
  FlacLibrary& l = library;
  const bool found =
      lookUp(handle, l.encoder_new, "FLAC__stream_encoder_new") &&
      lookUp(handle, l.encoder_delete, "FLAC__stream_encoder_delete") &&
      lookUp(handle, l.set_channels, "FLAC__stream_encoder_set_channels") &&
      lookUp(handle, l.set_bits_per_sample, "FLAC__stream_encoder_set_bits_per_sample") &&
      lookUp(handle, l.set_sample_rate, "FLAC__stream_encoder_set_sample_rate") &&
      lookUp(handle, l.set_compression_level, "FLAC__stream_encoder_set_compression_level") &&
      lookUp(handle, l.init_stream, "FLAC__stream_encoder_init_stream") &&
      lookUp(handle, l.process_interleaved, "FLAC__stream_encoder_process_interleaved") &&
      lookUp(handle, l.finish, "FLAC__stream_encoder_finish") &&
      lookUp(handle, vendor, "FLAC__VENDOR_STRING");
  if (!found) return false;
  // Without it every encoder also hashes its own part of the samples.
  l.set_do_md5 = reinterpret_cast<decltype(l.set_do_md5)>(
      dlsym(handle, "FLAC__stream_encoder_set_do_md5"));
  l.vendor = *vendor;
  return true;
}

void load() {
  // The callers read errno after a failed open for the system's reason.
  const int kept_errno = errno;
  // Kept for the rest of the run, as a linked library would be.
  void* handle = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    std::snprintf(failure, sizeof failure, "%s cannot be loaded: %s", kSoname,
                  reason != nullptr ? reason : "unknown reason");
  } else {
    loaded = lookUpAll(handle);
  }
  errno = kept_errno;
}

}  // namespace

const FlacLibrary* flacLibrary() noexcept {
  pthread_once(&load_once, load);
  return loaded ? &library : nullptr;
}

const char* flacFailure() noexcept { return flacLibrary() != nullptr ? nullptr : failure; }

}  // namespace zvflac
