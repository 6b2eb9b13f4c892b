#include "plugins/input_sndfile/probe.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>

namespace zvsndin {

namespace {

// The file one probe opened. Instances may probe from several threads.
class KeptProbe {
 public:
  KeptProbe() = default;
  KeptProbe(const KeptProbe&) = delete;
  KeptProbe& operator=(const KeptProbe&) = delete;
  ~KeptProbe() { clear(); }

  // Keeps file when the stream can tell later whether it is still the file
  // of path; closes it otherwise.
  void keep(const char* path, SNDFILE* file, zvsnd::BufferedStream* stream, const SF_INFO& info) {
    clear();
    char* copy = stream != nullptr ? strdup(path) : nullptr;
    if (copy == nullptr) {
      zvsnd::closeBuffered(file, stream);
      return;
    }
    path_ = copy;
    file_ = file;
    stream_ = stream;
    info_ = info;
  }

  // The kept file when it is of path as path stands now; nullptr otherwise,
  // and whatever was kept is closed. The caller owns what it is given.
  SNDFILE* take(const char* path, SF_INFO* info, zvsnd::BufferedStream** stream) {
    SNDFILE* file = nullptr;
    if (holds(path)) {
      file = file_;
      *stream = stream_;
      *info = info_;
      file_ = nullptr;
    }
    clear();
    return file;
  }

  // Whether the kept file is of path as path stands now.
  bool holds(const char* path) const {
    return path_ != nullptr && std::strcmp(path_, path) == 0 && zvsnd::isFileOf(stream_, path);
  }

  // Closes what is kept.
  void clear() {
    if (file_ != nullptr) zvsnd::closeBuffered(file_, stream_);
    std::free(path_);
    path_ = nullptr;
    file_ = nullptr;
    stream_ = nullptr;
  }

  // Holds the kept file for one scope.
  class Lock {
   public:
    explicit Lock(KeptProbe& kept) : mutex_(kept.mutex_) { pthread_mutex_lock(&mutex_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    ~Lock() { pthread_mutex_unlock(&mutex_); }

   private:
    pthread_mutex_t& mutex_;
  };

 private:
  pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
  char* path_ = nullptr;
  SNDFILE* file_ = nullptr;
  zvsnd::BufferedStream* stream_ = nullptr;
  SF_INFO info_{};
};

KeptProbe kept;

// The plain WAV file one probe opened with the plugin's own reader.
struct KeptWav {
  KeptWav() = default;
  KeptWav(const KeptWav&) = delete;
  KeptWav& operator=(const KeptWav&) = delete;
  ~KeptWav() { clear(); }

  void clear() {
    closeWav(file);
    std::free(path);
    file = nullptr;
    path = nullptr;
  }

  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  char* path = nullptr;
  WavFile* file = nullptr;
};

KeptWav kept_wav;

class WavLock {
 public:
  WavLock() { pthread_mutex_lock(&kept_wav.mutex); }
  WavLock(const WavLock&) = delete;
  WavLock& operator=(const WavLock&) = delete;
  ~WavLock() { pthread_mutex_unlock(&kept_wav.mutex); }
};

}  // namespace

bool probeWav(const char* path, int* refused) noexcept {
  *refused = -1;
  WavFile* file = openWav(path, refused);
  const WavLock lock;
  kept_wav.clear();
  if (file == nullptr) return false;
  kept_wav.path = strdup(path);
  if (kept_wav.path == nullptr) {
    closeWav(file);
    return true;
  }
  kept_wav.file = file;
  return true;
}

WavFile* openProbedWav(const char* path) noexcept {
  {
    const WavLock lock;
    WavFile* file = nullptr;
    if (kept_wav.path != nullptr && std::strcmp(kept_wav.path, path) == 0 &&
        isWavFileOf(*kept_wav.file, path)) {
      file = kept_wav.file;
      kept_wav.file = nullptr;
    }
    kept_wav.clear();
    if (file != nullptr) return file;
  }
  // libsndfile is asked only about files the own reader refused: one it
  // holds unchanged needs no second look.
  {
    const KeptProbe::Lock lock(kept);
    if (kept.holds(path)) return nullptr;
  }
  return openWav(path);
}

bool probe(const char* path, int opened) noexcept {
  SF_INFO info{};
  zvsnd::BufferedStream* stream = nullptr;
  SNDFILE* file = opened >= 0 ? zvsnd::openBufferedFrom(opened, path, &info, &stream)
                              : zvsnd::openBuffered(path, SFM_READ, &info, &stream);
  const KeptProbe::Lock lock(kept);
  if (file == nullptr) {
    kept.clear();
    return false;
  }
  kept.keep(path, file, stream, info);
  return true;
}

SNDFILE* openProbed(const char* path, SF_INFO* info, zvsnd::BufferedStream** stream) noexcept {
  {
    const KeptProbe::Lock lock(kept);
    if (SNDFILE* file = kept.take(path, info, stream)) return file;
  }
  return zvsnd::openBuffered(path, SFM_READ, info, stream);
}

}  // namespace zvsndin
