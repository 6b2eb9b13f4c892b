/*
 * Runs a PartEncoder on its own thread, fed through a single slot: give fills it and sets busy_,
 * encodeParts encodes, and wait blocks until busy_ clears. start must have succeeded before give,
 * or wait never returns.
 */
#include "plugins/flac/partworker.h"

namespace zvflac {

PartWorker::~PartWorker() {
  if (running_) {
    pthread_mutex_lock(&lock_);
    stopping_ = true;
    pthread_cond_broadcast(&changed_);
    pthread_mutex_unlock(&lock_);
    pthread_join(thread_, nullptr);
  }
  pthread_cond_destroy(&changed_);
  pthread_mutex_destroy(&lock_);
}

bool PartWorker::start(const FlacLibrary& flac, const StreamFormat& format) noexcept {
  flac_ = &flac;
  format_ = format;
  running_ = pthread_create(&thread_, nullptr, run, this) == 0;
  return running_;
}

void* PartWorker::run(void* self) noexcept {
  static_cast<PartWorker*>(self)->encodeParts();
  return nullptr;
}

void PartWorker::encodeParts() noexcept {
  pthread_mutex_lock(&lock_);
  for (;;) {
    while (!busy_ && !stopping_) pthread_cond_wait(&changed_, &lock_);
    // A part already given is encoded even when stopping, so its samples must outlive the
    // destructor's join.
    if (!busy_) break;
    pthread_mutex_unlock(&lock_);
    // Runs unlocked: while busy_ is set, the inputs and part_ belong to this thread. Failure shows
    // in part_.failed.
    encoder_.encode(*flac_, format_, samples_, frames_, first_block_, part_);
    pthread_mutex_lock(&lock_);
    busy_ = false;
    pthread_cond_broadcast(&changed_);
  }
  pthread_mutex_unlock(&lock_);
}

void PartWorker::give(const std::int32_t* samples, std::uint32_t frames,
                      std::uint32_t first_block) noexcept {
  pthread_mutex_lock(&lock_);
  samples_ = samples;
  frames_ = frames;
  first_block_ = first_block;
  busy_ = true;
  pthread_cond_broadcast(&changed_);
  pthread_mutex_unlock(&lock_);
}

EncodedPart& PartWorker::wait() noexcept {
  pthread_mutex_lock(&lock_);
  while (busy_) pthread_cond_wait(&changed_, &lock_);
  pthread_mutex_unlock(&lock_);
  // Valid until the next give, which overwrites it.
  return part_;
}

}  // namespace zvflac
