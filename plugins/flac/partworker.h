// A thread that encodes the parts of a stream handed to it, one at a time,
// while the caller reads on.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "plugins/flac/partencoder.h"

namespace zvflac {

class PartWorker {
 public:
  PartWorker() = default;
  PartWorker(const PartWorker&) = delete;
  PartWorker& operator=(const PartWorker&) = delete;
  // Stops the thread if it runs.
  ~PartWorker();

  // Starts the thread for parts of format; false when it cannot be made.
  bool start(const FlacLibrary& flac, const StreamFormat& format) noexcept;
  // Hands over a part, as PartEncoder::encode takes it; the worker holds
  // samples until wait returns. Only while no part is being encoded.
  void give(const std::int32_t* samples, std::uint32_t frames, std::uint32_t first_block) noexcept;
  // Waits for the part given last to be encoded, and gives its frames.
  EncodedPart& wait() noexcept;

 private:
  static void* run(void* self) noexcept;
  void encodeParts() noexcept;

  const FlacLibrary* flac_ = nullptr;
  StreamFormat format_{};
  PartEncoder encoder_;
  EncodedPart part_;
  pthread_t thread_{};
  pthread_mutex_t lock_ = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t changed_ = PTHREAD_COND_INITIALIZER;
  bool running_ = false;
  bool stopping_ = false;
  // A part was given and is not yet encoded.
  bool busy_ = false;
  const std::int32_t* samples_ = nullptr;
  std::uint32_t frames_ = 0;
  std::uint32_t first_block_ = 0;
};

}  // namespace zvflac
