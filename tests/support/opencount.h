// Counts the times a file is opened, by anyone in the process, through
// inotify: the kernel queues an event at each open, before open returns.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <string>

namespace opencount {

class OpenCounter {
 public:
  // Counting starts now. Closes are watched too, so that two opens in a
  // row with a close between are never merged into one event.
  explicit OpenCounter(const std::string& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    watched_ = fd_ >= 0 && inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE) >= 0;
  }
  OpenCounter(const OpenCounter&) = delete;
  OpenCounter& operator=(const OpenCounter&) = delete;
  ~OpenCounter() {
    if (fd_ >= 0) close(fd_);
  }

  bool watching() const { return watched_; }

  // The opens since counting started, or since the last call.
  int opens() {
    int count = 0;
    alignas(inotify_event) char events[4096];
    for (ssize_t got; (got = read(fd_, events, sizeof events)) > 0;) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if ((event->mask & IN_OPEN) != 0) ++count;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return count;
  }

 private:
  int fd_;
  bool watched_ = false;
};

}  // namespace opencount
