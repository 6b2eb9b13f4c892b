// An input that can be read only once, from its start: a pipe, a FIFO, a
// terminal. Readers never touch it. Its first bytes are copied into an
// unlinked temporary file, which the readers are asked about as they are
// about any file; the reader that claims it then gets either the whole
// input copied there (one that seeks) or a pipe of the program's own, fed
// by a thread with the copied bytes and then the rest as it arrives (one
// that reads in order). Every wait on the input hears a stop: the thread
// ends its pipe then, so a reader waiting in it sees an end at once,
// whatever its library does when a signal interrupts a read.
#pragma once

#include <atomic>
#include <csignal>
#include <cstdint>
#include <string_view>
#include <thread>

#include "runtime/platform.h"

class PipedInput {
 public:
  // stop is set from a signal handler when the run is to stop.
  explicit PipedInput(const volatile std::sig_atomic_t* stop) : stop_(stop) {}
  PipedInput(const PipedInput&) = delete;
  PipedInput& operator=(const PipedInput&) = delete;
  // Ends the relay and closes everything; the reader of the relay's pipe
  // must have closed it first.
  ~PipedInput();

  // Opens path and copies its first bytes; false with errno set when it
  // cannot be opened or read (EINTR: a stop came).
  bool open(const char* path);
  // The name of the copy, by which a reader opens it.
  const char* copyName() const { return copy_name_; }
  // Whether the copy holds the whole input.
  bool whole() const { return ended_; }
  // The input's first bytes, as many as head_ holds or the input had.
  std::string_view head() const { return {head_, head_size_}; }
  // Copies the rest of the input; false with errno set on a stop (EINTR)
  // or a failed read or write.
  bool copyRest();
  // Starts handing the copy and then the rest of the input through a
  // pipe: the name a reader opens it by, or nullptr with errno set.
  const char* relay();
  // Lets go of the program's own end of the relay's pipe once its reader
  // has opened it, so that the relay learns when that reader has gone.
  void releaseRelay();
  // errno of a read of the input that failed while relaying, else 0.
  int relayError() const { return relay_error_.load(); }

 private:
  bool copyFromInput(std::uint64_t most);
  void keepHead(const char* bytes, std::size_t count);
  bool stopped() const { return *stop_ != 0 || quit_.load(); }
  void runRelay();
  bool relayCopy();

  const volatile std::sig_atomic_t* stop_;
  int input_ = -1;
  int copy_ = -1;
  std::uint64_t copied_ = 0;
  bool ended_ = false;
  char head_[16] = {};
  std::size_t head_size_ = 0;
  char copy_name_[64] = "";
  int relay_read_ = -1;
  int relay_write_ = -1;
  char relay_name_[64] = "";
  std::thread relay_;
  std::atomic<bool> quit_{false};
  std::atomic<int> relay_error_{0};
};
